#pragma once

#include "HostExport.h"

#include <cstdint>

// Every host object reaches a module as a small handle: the address of the host's object, or 0
// for none. The host defines construction, copy and release, so it knows every live handle.
class SCORVANE_HOST_API ObjectWrapper {
public:
    explicit ObjectWrapper(std::uintptr_t address);
    ObjectWrapper(const ObjectWrapper& other);
    ObjectWrapper& operator=(const ObjectWrapper& other);
    ~ObjectWrapper();

    // True when the handle refers to no host object.
    bool IsNull() const;

    std::uintptr_t memory_address;
};

class SCORVANE_HOST_API ActorWrapper : public ObjectWrapper {
public:
    using ObjectWrapper::ObjectWrapper;
};
