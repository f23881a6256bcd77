#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>

namespace tolvane::platform::posix {

// An entry's own handle: opened for reading where that is allowed (the
// cheapest handle to work through), else with O_PATH. Never for writing,
// never through a link.
struct EntryHandle {
    int fd = -1;
    bool pathOnly = true;  // O_PATH: calls go through /proc/self/fd where no *at call takes it
};

// The system calls that reach an entry through handles, never by a path that
// is looked up from the root and never through a link: relative to the
// handle of the entry's folder, or on the entry's own O_PATH handle. Where
// the kernel lacks a call for a handle (fchmodat2 before Linux 6.6,
// getxattrat before 6.13) the same is done through /proc/self/fd, which
// leads to exactly the handle's file. The calls that change something are
// virtual, so that tests can make one of them fail. The reads return a size
// or -errno; the changes return 0 or the errno value.
class EntryCalls {
public:
    EntryCalls() = default;
    virtual ~EntryCalls() = default;

    // From now on, in the whole process, take the /proc/self/fd way as on a
    // kernel without the newer calls (Debian 12's own): for tests.
    static void assumeOldKernel();

    // The value of xattr `attribute` of `name` in the folder `folderFd`; a
    // final link is not followed.
    ssize_t getXattrAt(int folderFd, const char* name, const char* attribute, char* buffer,
                       std::size_t size) const;
    // The value of xattr `attribute` of the entry of `entry`.
    ssize_t getXattr(EntryHandle entry, const char* attribute, char* buffer, std::size_t size) const;

    virtual int setXattr(EntryHandle entry, const char* attribute, const std::string& value);
    virtual int removeXattr(EntryHandle entry, const char* attribute);
    virtual int changeMode(EntryHandle entry, mode_t mode);
    // The last-write time alone (the last-access time stays); a link gets its own.
    virtual int setLastWriteTime(EntryHandle entry, const struct timespec& when);
    // On a descriptor opened for reading (the FAT ioctls refuse O_PATH).
    virtual int setFatAttributes(int fd, std::uint32_t attributes);

    // A new descriptor for reading of the very file of the O_PATH handle
    // `pathFd` (for ioctls), or -errno.
    int reopenForReading(int pathFd) const;
};

}  // namespace tolvane::platform::posix
