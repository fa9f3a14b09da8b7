#pragma once

#include "ObjectWrapper.h"

// A host list of objects. The host defines the operations for the element types it offers.
template <class T> class ArrayWrapper : public ObjectWrapper {
public:
    using ObjectWrapper::ObjectWrapper;

    int Count() const;
    // index from 0 to Count() - 1
    T Get(int index) const;
};

class PriWrapper;
class TeamWrapper;
extern template class SCORVANE_HOST_API ArrayWrapper<PriWrapper>;
extern template class SCORVANE_HOST_API ArrayWrapper<TeamWrapper>;
