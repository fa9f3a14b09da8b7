#pragma once

#include "File.h"

#include <cstddef>
#include <string_view>

// The system's own read, write and close on a descriptor, for File.cpp's loops: a count, or -1
// with errno set.
namespace scorvane::system::calls {

long long readSome(int descriptor, char* into, std::size_t room);
long long writeSome(int descriptor, const char* from, std::size_t size);
int close(int descriptor);

} // namespace scorvane::system::calls

namespace scorvane::system::detail {

// Writes bytes to a file just opened for it, and closes it; the write's failure before the
// close's.
Result<void> fillAndClose(File file, std::string_view bytes);

} // namespace scorvane::system::detail
