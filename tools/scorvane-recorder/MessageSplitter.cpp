/*
 * Puts the splitter back between messages, for a new connection or after feed() refuses.
 */
#include "MessageSplitter.h"

namespace scorvane::recorder {

void MessageSplitter::reset() {
    unfinished_.clear();
    unfinished_.shrink_to_fit();
    depth_ = 0;
    inString_ = false;
    escaped_ = false;
    startMatched_ = 0;
    overflowing_ = false;
}

} // namespace scorvane::recorder
