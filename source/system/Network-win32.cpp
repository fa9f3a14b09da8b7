#include "Network.h"

namespace scorvane::system {

const bool kReuseListeningAddress = false;

} // namespace scorvane::system
