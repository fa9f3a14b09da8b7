#pragma once

#include "ObjectWrapper.h"
#include "UnrealStringWrapper.h"

#include <cstdint>

class SCORVANE_HOST_API GameSettingPlaylistWrapper : public ObjectWrapper {
public:
    using ObjectWrapper::ObjectWrapper;

    // The game mode's name.
    UnrealStringWrapper GetTitle() const;
    // Non-zero for a ranked playlist.
    std::uint32_t GetbRanked() const;
};
