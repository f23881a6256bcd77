#include "platform/windows/windows_time.h"

#include <array>
#include <chrono>
#include <windows.h>

namespace tolvane::platform::windows {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 (the FILETIME origin) to 1970-01-01.
constexpr std::int64_t kEpochGap = 11'644'473'600;
constexpr std::int64_t kDay = 86'400;

// Whole seconds since 1970 of a SYSTEMTIME read as if it were UTC.
std::optional<std::int64_t> secondsOf(const SYSTEMTIME& st) {
    FILETIME ft{};
    if (!::SystemTimeToFileTime(&st, &ft))
        return std::nullopt;
    const auto ticks = (static_cast<FileTimeTicks>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / kTicksPerSecond) - kEpochGap;
}

std::optional<SYSTEMTIME> systemTimeOf(std::int64_t seconds) {
    if (seconds < -kEpochGap)
        return std::nullopt;
    const FileTimeTicks ticks = static_cast<FileTimeTicks>(seconds + kEpochGap) * kTicksPerSecond;
    FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME st{};
    if (!::FileTimeToSystemTime(&ft, &st))
        return std::nullopt;
    return st;
}

// The user's time zone with the rules of the given year (zones change their
// rules over the years; the registry keeps them per year).
std::optional<TIME_ZONE_INFORMATION> zoneForYear(int year) {
    TIME_ZONE_INFORMATION zone{};
    if (year < 1601 || year > 30827 ||
        !::GetTimeZoneInformationForYear(static_cast<USHORT>(year), nullptr, &zone))
        return std::nullopt;
    return zone;
}

// Local time minus UTC, in seconds, at the instant `utc` under `zone`.
std::optional<std::int64_t> offsetAt(const TIME_ZONE_INFORMATION& zone, std::int64_t utc) {
    const auto st = systemTimeOf(utc);
    SYSTEMTIME local{};
    if (!st || !::SystemTimeToTzSpecificLocalTime(&zone, &*st, &local))
        return std::nullopt;
    const auto localSeconds = secondsOf(local);
    if (!localSeconds)
        return std::nullopt;
    return *localSeconds - utc;
}

}  // namespace

FileTime fileTimeFromTicks(FileTimeTicks ticks) {
    return FileTime{std::chrono::seconds{static_cast<std::int64_t>(ticks / kTicksPerSecond) - kEpochGap}};
}

FileTimeTicks ticksFromFileTime(FileTime time) {
    return static_cast<FileTimeTicks>(time.time_since_epoch().count() + kEpochGap) * kTicksPerSecond;
}

std::optional<FileTime> localToUtc(const LocalDateTime& local) {
    using namespace std::chrono;
    const year_month_day date{year{local.year}, month{static_cast<unsigned>(local.month)},
                              day{static_cast<unsigned>(local.day)}};
    if (local.year < 1601 || local.month < 1 || local.day < 1 || !date.ok() || local.hour < 0 ||
        local.hour > 23 || local.minute < 0 || local.minute > 59 || local.second < 0 || local.second > 59)
        return std::nullopt;
    const auto zone = zoneForYear(local.year);
    if (!zone)
        return std::nullopt;

    // The fields read as if they were UTC; the true instant is this minus the
    // offset in force then. The system's own conversion puts a time in the
    // spring gap before the gap, so the offsets are tried here instead.
    const std::int64_t naive = sys_days{date}.time_since_epoch().count() * kDay + local.hour * 3600 +
                               local.minute * 60 + local.second;
    // Offsets in force near the date; one fits if the instant it gives has
    // that very offset. In a repeated hour two fit and the earlier one is the
    // first occurrence.
    std::optional<std::int64_t> best;
    for (const std::int64_t probe : std::array{naive - kDay, naive, naive + kDay}) {
        const auto offset = offsetAt(*zone, probe);
        if (!offset)
            continue;
        const std::int64_t candidate = naive - *offset;
        const auto check = offsetAt(*zone, candidate);
        if (check && *check == *offset && (!best || candidate < *best))
            best = candidate;
    }
    if (!best) {
        // No offset fits: the time lies in a spring-forward gap. With the
        // offset from before the gap it lands as far past the gap as it was into it.
        const auto before = offsetAt(*zone, naive - kDay);
        if (!before)
            return std::nullopt;
        best = naive - *before;
    }
    if (*best < -kEpochGap)
        return std::nullopt;
    return FileTime{seconds{*best}};
}

std::optional<LocalDateTime> utcToLocal(FileTime time) {
    const std::int64_t utc = time.time_since_epoch().count();
    const auto st = systemTimeOf(utc);
    if (!st)
        return std::nullopt;
    const auto zone = zoneForYear(st->wYear);
    if (!zone)
        return std::nullopt;
    const auto offset = offsetAt(*zone, utc);
    if (!offset)
        return std::nullopt;
    const auto local = systemTimeOf(utc + *offset);
    if (!local)
        return std::nullopt;
    return LocalDateTime{local->wYear, local->wMonth,  local->wDay,
                         local->wHour, local->wMinute, local->wSecond};
}

}  // namespace tolvane::platform::windows
