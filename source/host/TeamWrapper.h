/*
 * Gives a team's score and number; recordMatch compares the winner's number with each row's team.
 */
#pragma once

#include "ObjectWrapper.h"

#include <cstdint>

class SCORVANE_HOST_API TeamInfoWrapper : public ActorWrapper {
public:
    using ActorWrapper::ActorWrapper;

    int GetScore() const;
    std::uint8_t GetTeamNum() const;
};

class SCORVANE_HOST_API TeamWrapper : public TeamInfoWrapper {
public:
    using TeamInfoWrapper::TeamInfoWrapper;
};
