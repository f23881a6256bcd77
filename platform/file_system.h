#pragma once

#include <memory>
#include <vector>

#include "platform/attributes.h"
#include "platform/date_time.h"
#include "platform/path.h"
#include "platform/result.h"

namespace tolvane::platform {

// One entry of a folder listing.
struct DirEntry {
    Path name;              // the entry's name alone, without the folder part
    bool isFolder = false;  // a folder, or a link that leads to one
    bool isLink = false;    // a symbolic link or other reparse point: never entered by a scan
};

// What the refresh shows of an entry.
struct EntryFacts {
    AttributeWord attributes = 0;
    FileTime lastWrite{};
};

// Everything the program reads from or changes on the user's files and
// folders. No operation follows a final symbolic link: a link is an entry of
// its own. Every failure carries the system's code and a German reason.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The path's attribute word as it is on disk now: kDirectory exactly for
    // folders (and links to folders), kReparsePoint for links.
    virtual Result<AttributeWord> readAttributes(const Path& path) = 0;

    // Makes the path's read-only, hidden, system and archive flags those of
    // `word`; the other bits of `word` are ignored. A word equal to what is
    // stored succeeds without writing. What the file system cannot hold is a
    // failure, never a silent success.
    virtual Status writeAttributes(const Path& path, AttributeWord word) = 0;

    // The path's last-write time.
    virtual Result<FileTime> readLastWriteTime(const Path& path) = 0;

    // Sets only the last-write time (creation and last-access times stay) to
    // `local`, converted with the time-zone offset in force at that date. A
    // local time in a spring-forward gap moves forward by the gap; a repeated
    // autumn hour means its first occurrence.
    virtual Status writeLastWriteTime(const Path& path, const LocalDateTime& local) = 0;

    // The attribute word and the last-write time together; a failure of
    // either fails the whole. Backends may answer from a single query.
    virtual Result<EntryFacts> readFacts(const Path& path);

    // Every entry of the folder, read to the end, in the order the system
    // lists them; "." and ".." are left out.
    virtual Result<std::vector<DirEntry>> listFolder(const Path& folder) = 0;
};

// The file system of the platform the program was built for.
std::unique_ptr<FileSystem> makeNativeFileSystem();
std::unique_ptr<Clock> makeNativeClock();
std::unique_ptr<RegionalFormat> makeNativeRegionalFormat();

}  // namespace tolvane::platform
