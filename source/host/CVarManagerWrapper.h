#pragma once

#include "CVarWrapper.h"
#include "ObjectWrapper.h"

#include <string>

// Settings variables and the console log.
class SCORVANE_HOST_API CVarManagerWrapper : public ObjectWrapper {
public:
    using ObjectWrapper::ObjectWrapper;

    // Writes one line to the console.
    void log(std::string text);

    // Creates a settings variable. When the host already holds a value for the name (restored
    // from its saved configuration), the variable takes that value instead of the default.
    CVarWrapper registerCvar(std::string name, std::string defaultValue,
                             std::string description = "", bool searchable = true,
                             bool hasMin = false, float min = 0.0f, bool hasMax = false,
                             float max = 0.0f, bool saveToConfig = true);

    CVarWrapper getCvar(std::string name);
};
