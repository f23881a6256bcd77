// FAT and exFAT keep the flags themselves, behind two ioctls on a descriptor
// opened for reading.
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "platform/posix/posix_errors.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/word_stores.h"

namespace tolvane::platform::posix {

namespace {

// A descriptor for the ioctls on exactly the entry: reopened through its own
// handle, or, for a read without one, through a handle opened without
// following a link and checked to be the entry that was found.
Result<UniqueFd> ioctlHandle(const EntryRef& entry) {
    if (!S_ISREG(entry.st.st_mode) && !S_ISDIR(entry.st.st_mode))
        return Failure{EOPNOTSUPP, kReasonCannotStore};
    if (entry.handle.fd >= 0 && !entry.handle.pathOnly)
        return UniqueFd(::fcntl(entry.handle.fd, F_DUPFD_CLOEXEC, 0));
    UniqueFd path;
    int handle = entry.handle.fd;
    if (handle < 0) {
        path.reset(::openat(entry.folderFd, entry.name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!path.valid() || ::fstatat(path.get(), "", &st, AT_EMPTY_PATH) != 0)
            return failureFromErrno(errno);
        if (st.st_dev != entry.st.st_dev || st.st_ino != entry.st.st_ino)
            return Failure{ESTALE, kReasonReplaced};
        handle = path.get();
    }
    const int fd = entry.calls.reopenForReading(handle);
    if (fd < 0)
        return failureFromErrno(-fd);
    return UniqueFd(fd);
}

class FatStore : public WordStore {
public:
    Kind kind() const override { return Kind::kFat; }

    Result<Stored> read(const EntryRef& entry) const override {
        auto fd = ioctlHandle(entry);
        if (!fd)
            return fd.failure();
        std::uint32_t bits = 0;
        if (::ioctl(fd.value().get(), FAT_IOCTL_GET_ATTRIBUTES, &bits) != 0) {
            // The root folder of a FAT volume has no attributes to give.
            if (errno == EINVAL && S_ISDIR(entry.st.st_mode))
                return Stored{};
            return failureFromErrno(errno);
        }
        return Stored{bits, std::nullopt};
    }

protected:
    int writeWord(const EntryRef& entry, AttributeWord word) const override {
        auto fd = ioctlHandle(entry);
        if (!fd)
            return fd.failure().code;
        return entry.calls.setFatAttributes(fd.value().get(), word);
    }
};

}  // namespace

const AttributeStore& fatStore() {
    static const FatStore store;
    return store;
}

}  // namespace tolvane::platform::posix
