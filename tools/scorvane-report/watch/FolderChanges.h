#pragma once

#include "system/SystemFolderChanges.h"

// The watch follows folders through the system room's change notices.
namespace scorvane::report {

using system::FolderChangeList;
using system::FolderChanges;
using system::systemFolderChanges;

} // namespace scorvane::report
