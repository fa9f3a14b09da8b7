#pragma once

#include "ObjectWrapper.h"

#include <string>

class SCORVANE_HOST_API UnrealStringWrapper : public ObjectWrapper {
public:
    using ObjectWrapper::ObjectWrapper;

    // The text as 8-bit characters, converted by the host.
    std::string ToString() const;
};
