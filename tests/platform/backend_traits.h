#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/attributes.h"
#include "platform/path.h"

namespace tolvane::test::backend {

// What the shared file system cases need to know of the backend under test;
// each backend's test folder defines these for its system.

// The system's codes for the failures the cases provoke.
struct Codes {
    int notFound;        // a vanished path
    int parentIsAFile;   // a path below a file
    int listNotAFolder;  // listing a file
    int invalidDate;     // a date that does not exist
    int cannotStore;     // a flag the file system does not keep
    int replaced;        // a folder that is no longer the one listed
};
Codes codes();

// True when the file system under the temporary folder keeps `word` (only
// the four flags) on a file or a folder exactly as written.
bool keepsFlags(platform::AttributeWord word, bool folder);

// The entry names of `folder` in the order the system's own listing call
// gives them, "." and ".." left out.
std::vector<platform::Path> systemListing(const platform::Path& folder);

// A path's times in 100-nanosecond units since 1970; creation where the
// file system keeps one.
struct Times {
    std::optional<std::int64_t> creation;
    std::int64_t lastAccess = 0;
    std::int64_t lastWrite = 0;
};
Times readTimes(const platform::Path& path);
// Sets last access and last write (and creation where it can) with fractions of a second.
void setTimesWithFractions(const platform::Path& path);

// Makes the process use Central European time and German regional
// settings where the backend takes them from the environment.
void useBerlinAndGerman();
// Empty when the user's time zone is Central European (the cases' dates are
// Berlin dates), else why the cases cannot run.
std::string notCentralEurope();
// Empty when the user's regional settings are German, else why not.
std::string notGermanRegion();

}  // namespace tolvane::test::backend
