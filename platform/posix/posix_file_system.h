#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>

#include "platform/file_system.h"
#include "platform/posix/attribute_store.h"
#include "platform/posix/entry_calls.h"
#include "platform/posix/link_target.h"

namespace tolvane::platform::posix {

// The FileSystem of Linux. Keeps the four DOS flags where the file system of
// an entry stores them (FAT ioctl, NTFS and cifs xattrs, else Samba's
// user.DOSATTRIB) and mirrors read-only in the mode. Every call goes through
// a handle: an anchor folder is opened by its path, everything below it by
// name from its folder's handle without following a link, and an entry that
// is changed through its own O_PATH handle.
class PosixFileSystem : public FileSystem {
public:
    struct Options {
        // Folder handles one pass keeps open at most.
        std::size_t folderHandles = 256;
        // How a link's target is looked up, and how long that may take
        // before the link is shown as a plain link with the reason.
        LinkTargetLookup linkTargetLookup = lookUpLinkTarget;
        std::chrono::milliseconds linkTargetLimit{3000};
    };

    PosixFileSystem();
    explicit PosixFileSystem(std::unique_ptr<EntryCalls> calls);
    PosixFileSystem(std::unique_ptr<EntryCalls> calls, Options options);
    ~PosixFileSystem() override;

    std::unique_ptr<FileSystemPass> beginPass(const FolderTable& folders) override;
    std::optional<FileTime> storedTime(const LocalDateTime& local) override { return utcFor(local); }
    std::size_t openEntryLimit() const override { return m_openEntryLimit; }

    // From now on, in the whole process, open every entry with O_PATH, as
    // entries that cannot be opened for reading are: for tests.
    static void usePathHandlesOnly();

    // `local` as UTC with the offset in force at that date: in a spring-forward
    // gap it moves forward by the gap, in a repeated hour it is the first
    // occurrence. Nullopt when the fields are not a calendar date and time.
    static std::optional<FileTime> localToUtc(const LocalDateTime& local);

    // The store of the file system that holds the open file `fd`. `hasNtfsAttrib`
    // tells a FUSE mount of ntfs-3g from any other FUSE file system.
    static Result<AttributeStore::Kind> storeOfFileSystem(int fd, bool hasNtfsAttrib);

private:
    friend class PosixPass;
    friend class PosixOpenEntry;

    // The store for entries on device `device`; `entry` the handle of one of
    // them, asked when the device is new or was last asked a second ago.
    Result<const AttributeStore*> storeFor(dev_t device, EntryHandle entry);
    // The store of `device` if it was asked less than a second ago.
    const AttributeStore* knownStore(dev_t device);
    // `local` as UTC, converted once a second at most for one and the same value.
    std::optional<FileTime> utcFor(const LocalDateTime& local);

    std::unique_ptr<EntryCalls> m_calls;
    Options m_options;
    std::size_t m_openEntryLimit = 0;
    // Passes may run on several threads at once (a run reads ahead on one of
    // its own); the caches below are shared by them.
    std::mutex m_cacheMutex;
    struct StoreCache {
        dev_t device;
        AttributeStore::Kind store;
        std::chrono::steady_clock::time_point asked;
    };
    std::optional<StoreCache> m_storeCache;  // the store of the device asked last
    struct TimeCache {
        LocalDateTime local;
        std::optional<FileTime> utc;
        std::chrono::steady_clock::time_point asked;
    };
    std::optional<TimeCache> m_timeCache;  // the last local time converted
};

}  // namespace tolvane::platform::posix
