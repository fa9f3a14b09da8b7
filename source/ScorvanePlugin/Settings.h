#pragma once

// Names of the settings variables and of the host event the plug-in uses.
namespace scorvane {

inline constexpr const char* kSavePathCvar = "scorvane_save_path";
inline constexpr const char* kSaveStructureCvar = "scorvane_save_structure";
inline constexpr const char* kMatchEndedEvent = "Function TAGame.GameEvent_Soccar_TA.OnMatchEnded";

} // namespace scorvane
