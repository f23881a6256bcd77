#include <stdexcept>
#include <string_view>
#include <windows.h>

#include "tests/platform/backend_traits.h"
#include "tests/platform/windows/wine.h"

namespace tolvane::test::backend {

namespace {

// FILETIME ticks from 1601 to 1970.
constexpr std::int64_t kEpochTicks = 116'444'736'000'000'000;

std::int64_t ticks(const FILETIME& ft) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                     ft.dwLowDateTime) -
           kEpochTicks;
}

FILETIME fileTime(std::int64_t ticksSince1970) {
    const auto t = static_cast<std::uint64_t>(ticksSince1970 + kEpochTicks);
    return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFFu), static_cast<DWORD>(t >> 32)};
}

}  // namespace

Codes codes() {
    return {ERROR_FILE_NOT_FOUND,    ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY,
            ERROR_INVALID_PARAMETER, ERROR_NOT_SUPPORTED,  ERROR_FILE_INVALID};
}

bool keepsFlags(platform::AttributeWord word, bool folder) {
    if (!runningUnderWine())
        return true;
    // Wine keeps hidden and system in an xattr and read-only of a file in its
    // mode; every file reads as archive, no folder as archive or read-only.
    if (folder)
        return (word & (platform::attr::kArchive | platform::attr::kReadOnly)) == 0;
    return (word & platform::attr::kArchive) != 0;
}

std::vector<platform::Path> systemListing(const platform::Path& folder) {
    std::vector<platform::Path> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot list the test folder");
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            names.emplace_back(std::wstring(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

Times readTimes(const platform::Path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        throw std::runtime_error("cannot read the test file's times");
    Times times{ticks(data.ftCreationTime), ticks(data.ftLastAccessTime), ticks(data.ftLastWriteTime)};
    // Wine has no creation time on Linux file systems and shows one made of the others.
    if (runningUnderWine())
        times.creation.reset();
    return times;
}

void setTimesWithFractions(const platform::Path& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open the test file");
    const FILETIME creation = fileTime(9'000'000'001'234'567);
    const FILETIME access = fileTime(10'000'000'001'234'567);
    const FILETIME write = fileTime(11'000'000'009'876'543);
    const BOOL ok = ::SetFileTime(file, &creation, &access, &write);
    ::CloseHandle(file);
    if (!ok)
        throw std::runtime_error("cannot set the test file's times");
}

// Wine takes both from the environment it starts in (TZ, LANG), Windows from
// the user's settings; neither changes for a running process.
void useBerlinAndGerman() {}

std::string notCentralEurope() {
    // 2002-01-15 and 2002-05-07, noon UTC, seen in the user's time zone.
    for (const auto& [day, month, hour] : {std::tuple{15, 1, 13}, std::tuple{7, 5, 14}}) {
        const SYSTEMTIME noon{2002, static_cast<WORD>(month), 0, static_cast<WORD>(day), 12, 0, 0, 0};
        SYSTEMTIME local{};
        if (!::SystemTimeToTzSpecificLocalTime(nullptr, &noon, &local) || local.wHour != hour)
            return "the time zone is not Central European (W. Europe Standard Time)";
    }
    return {};
}

std::string notGermanRegion() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0 ||
        std::wstring_view(name).substr(0, 3) != L"de-")
        return "the user's regional settings are not German";
    return {};
}

}  // namespace tolvane::test::backend
