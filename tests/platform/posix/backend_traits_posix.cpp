/*
 * Supplies the POSIX answers that the shared backend tests ask for. These are the errno values the
 * tests expect, a raw directory listing and statx-based time reading that go around the backend,
 * and a way to stamp known sub-second times. It also checks that the process runs in the Berlin
 * zone with a German date-time locale. Each check returns an empty string when its condition
 * holds, and otherwise a reason to report.
 */
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>

#include "platform/posix/entry_calls.h"
#include "tests/platform/backend_traits.h"

namespace tolvane::test::backend {

namespace {

// Converts a statx timestamp to 100-nanosecond ticks; e.g. 2 s and 350 ns give 20,000,003, and
// integer division drops the remaining 50 ns.
std::int64_t ticks(const struct statx_timestamp& t) {
    return t.tv_sec * std::int64_t{10'000'000} + t.tv_nsec / 100;
}

}  // namespace

Codes codes() {
    // The order of these codes matters to the caller; ENOTDIR fills two of the six slots.
    return {ENOENT, ENOTDIR, ENOTDIR, EINVAL, EOPNOTSUPP, ESTALE};
}

// The temporary folder lies on a file system with user xattrs.
bool keepsFlags(platform::AttributeWord, bool) {
    return true;
}

std::vector<platform::Path> systemListing(const platform::Path& folder) {
    std::vector<platform::Path> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        throw std::runtime_error("cannot list the test folder");
    // Names come in readdir order, and '.' and '..' are left out.
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..")
            names.emplace_back(std::string(name));
    }
    ::closedir(dir);
    return names;
}

Times readTimes(const platform::Path& path) {
    struct statx sx {};
    // AT_SYMLINK_NOFOLLOW reads a link's own times; the birth time is requested, but the kernel
    // may not supply it.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        throw std::runtime_error("cannot stat the test file");
    Times times;
    // Creation is set only when the kernel reports a birth time; otherwise it keeps the default
    // from Times.
    if (sx.stx_mask & STATX_BTIME)
        times.creation = ticks(sx.stx_btime);
    times.lastAccess = ticks(sx.stx_atime);
    times.lastWrite = ticks(sx.stx_mtime);
    return times;
}

void setTimesWithFractions(const platform::Path& path) {
    // Access time first, then modification time, each with nanoseconds that are whole multiples of
    // 100, so they convert to ticks exactly (123456700 ns gives 1234567).
    const struct timespec times[2] = {{1000000000, 123456700}, {1100000000, 987654300}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot set the test file's times");
}

// Only the environment changes here. LC_ALL is removed because it would override LC_TIME, and
// tzset makes the C library reread TZ.
void useBerlinAndGerman() {
    ::setenv("TZ", "Europe/Berlin", 1);
    ::unsetenv("LC_ALL");
    ::setenv("LC_TIME", "de_DE.UTF-8", 1);
    ::tzset();
}

std::string notCentralEurope() {
    ::tzset();
    // Seconds east of UTC in force at t, as localtime_r reports it.
    const auto offsetAt = [](std::time_t t) {
        std::tm tm{};
        ::localtime_r(&t, &tm);
        return tm.tm_gmtoff;
    };
    // 2002-01-15 and 2002-05-07, noon UTC.
    if (offsetAt(1011096000) == 3600 && offsetAt(1020772800) == 7200)
        return {};
    return "the time zone is not Central European (TZ=Europe/Berlin)";
}

std::string notGermanRegion() {
    // The variables are checked in POSIX precedence order, and the first one that is set and
    // non-empty alone decides.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value)
            continue;
        if (!std::string_view(value).starts_with("de_"))
            return std::string("the date-time locale is ") + value + ", not German";
        // Asks for a time locale of that name only to learn whether it is installed, then frees it
        // at once.
        const locale_t probe = ::newlocale(LC_TIME_MASK, value, static_cast<locale_t>(nullptr));
        if (!probe)
            return std::string("the locale ") + value + " is not installed";
        ::freelocale(probe);
        return {};
    }
    return "no date-time locale is set";
}

}  // namespace tolvane::test::backend
