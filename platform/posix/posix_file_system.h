#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/file_system.h"

namespace tolvane::platform::posix {

// The FileSystem of Linux and other POSIX systems. Keeps the four DOS flags
// where the file system under a path stores them (FAT ioctl, NTFS and cifs
// xattrs, else Samba's user.DOSATTRIB) and mirrors read-only in the mode.
class PosixFileSystem : public FileSystem {
public:
    // The calls that change a path, one place so that tests can make a
    // chosen step fail. Each returns 0 or the errno value.
    class Calls {
    public:
        virtual ~Calls() = default;
        virtual int setXattr(const Path& path, const char* name, const std::string& value);
        virtual int removeXattr(const Path& path, const char* name);
        virtual int changeMode(const Path& path, mode_t mode);
        virtual int setFatAttributes(int fd, std::uint32_t attributes);
    };

    PosixFileSystem();
    explicit PosixFileSystem(std::unique_ptr<Calls> calls);

    Result<AttributeWord> readAttributes(const Path& path) override;
    Status writeAttributes(const Path& path, AttributeWord word) override;
    Result<FileTime> readLastWriteTime(const Path& path) override;
    Result<EntryFacts> readFacts(const Path& path) override;
    Status writeLastWriteTime(const Path& path, const LocalDateTime& local) override;
    Result<std::vector<DirEntry>> listFolder(const Path& folder) override;

    // Where the four flags of a path are stored.
    enum class Store { kDosAttrib, kFat, kNtfs, kCifs };

    // The store of the file system that holds `path`; `path` must not be a link.
    static Result<Store> storeOf(const Path& path);

    // `local` as UTC with the offset in force at that date: in a spring-forward
    // gap it moves forward by the gap, in a repeated hour it is the first
    // occurrence. Nullopt when the fields are not a calendar date and time.
    static std::optional<FileTime> localToUtc(const LocalDateTime& local);

private:
    struct Stored;
    struct StoreCache {
        dev_t device;
        Store store;
        std::chrono::steady_clock::time_point asked;
    };
    Result<Store> storeFor(const Path& path, const struct stat& st);
    Result<AttributeWord> attributesOf(const Path& path, const struct stat& st);
    Result<Stored> readStored(const Path& path, Store store, bool isFolder) const;
    Status writeDosAttrib(const Path& path, const struct stat& st, AttributeWord target);
    Status writeWordStore(const Path& path, Store store, bool isFolder, AttributeWord target);
    Status checkReadBack(const Path& path, AttributeWord target);

    std::unique_ptr<Calls> m_calls;
    std::optional<StoreCache> m_storeCache;  // the store of the device asked last
    struct TimeCache {
        LocalDateTime local;
        std::optional<FileTime> utc;
        std::chrono::steady_clock::time_point asked;
    };
    std::optional<TimeCache> m_timeCache;  // the last local time converted
};

}  // namespace tolvane::platform::posix
