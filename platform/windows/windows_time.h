#pragma once

#include <cstdint>
#include <optional>

#include "platform/date_time.h"

namespace tolvane::platform::windows {

// A FILETIME value: 100-nanosecond intervals since 1601-01-01 UTC.
using FileTimeTicks = std::uint64_t;

// The whole seconds of a FILETIME value (the fraction is dropped).
FileTime fileTimeFromTicks(FileTimeTicks ticks);
FileTimeTicks ticksFromFileTime(FileTime time);

// `local` as UTC with the offset of the user's time zone in force at that
// date: in a spring-forward gap it moves forward by the gap, in a repeated
// hour it is the first occurrence. Nullopt when the fields are not a
// calendar date and time from 1601 on.
std::optional<FileTime> localToUtc(const LocalDateTime& local);

// The local date and time of an instant, with the offset in force then.
std::optional<LocalDateTime> utcToLocal(FileTime time);

}  // namespace tolvane::platform::windows
