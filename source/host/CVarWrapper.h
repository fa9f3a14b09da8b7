/*
 * Reads one settings variable, as text or as a yes/no value.
 */
#pragma once

#include "ObjectWrapper.h"

#include <string>

// One settings variable.
class SCORVANE_HOST_API CVarWrapper : public ObjectWrapper {
public:
    using ObjectWrapper::ObjectWrapper;

    std::string getStringValue() const;
    bool getBoolValue() const;
};
