#pragma once

#include <ctime>
#include <string>

namespace scorvane {

// The local-time texts of one clock reading: the stamp and the date folder can never name
// different days, even at midnight.
struct LocalStamps {
    std::string time; // YYYYMMDDThhmmss: the file name's and every row's Timestamp
    std::string date; // YYYY-MM-DD: the date folder
};

// `when` in the machine's local time; in UTC when the system has no local time for it.
LocalStamps localStamps(std::time_t when);

} // namespace scorvane
