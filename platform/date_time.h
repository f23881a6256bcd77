#pragma once

#include <chrono>
#include <string>

namespace tolvane::platform {

// A point in time as file systems store it, in whole seconds (UTC).
using FileTime = std::chrono::sys_seconds;

// A calendar date and time of day on the user's local clock, to the second.
struct LocalDateTime {
    int year = 0;
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// The present local date and time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime now() const = 0;
};

// Date-time text in the user's regional form: short date, one blank, long
// time with seconds; the date alone when the local time of day is midnight.
class RegionalFormat {
public:
    virtual ~RegionalFormat() = default;
    virtual std::string dateTimeText(FileTime time) const = 0;  // UTF-8
};

}  // namespace tolvane::platform
