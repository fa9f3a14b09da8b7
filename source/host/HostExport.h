#pragma once

// Symbols of the host library (the handle classes) and of the plug-in base class, which every
// module exports itself. The host library defines SCORVANE_BUILDING_HOST, a module defines
// SCORVANE_BUILDING_PLUGIN.
#if defined(_WIN32)
# if defined(SCORVANE_BUILDING_HOST)
#  define SCORVANE_HOST_API __declspec(dllexport)
# else
#  define SCORVANE_HOST_API __declspec(dllimport)
# endif
# if defined(SCORVANE_BUILDING_PLUGIN)
#  define SCORVANE_PLUGIN_API __declspec(dllexport)
# else
#  define SCORVANE_PLUGIN_API
# endif
#else
# define SCORVANE_HOST_API __attribute__((visibility("default")))
# define SCORVANE_PLUGIN_API __attribute__((visibility("default")))
#endif
