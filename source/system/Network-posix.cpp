#include "Network.h"

namespace scorvane::system {

const bool kReuseListeningAddress = true;

} // namespace scorvane::system
