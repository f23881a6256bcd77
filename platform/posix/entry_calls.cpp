#include "platform/posix/entry_calls.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tolvane::platform::posix {

namespace {

// Numbers of the calls newer than Debian 12's headers (the same on every
// architecture that uses the generic table, x86-64 included).
constexpr long kSysFchmodat2 = 452;
constexpr long kSysGetxattrat = 464;

// The argument block of getxattrat (include/uapi/linux/xattr.h).
struct XattrArgs {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};

// Whether the running kernel has the call; cleared at its first ENOSYS.
std::atomic<bool> g_haveFchmodat2{true};
std::atomic<bool> g_haveGetxattrat{true};

// "/proc/self/fd/N" and optionally "/NAME": a name that the kernel resolves
// through the handle itself.
std::string procPath(int fd, const char* name = nullptr) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "/proc/self/fd/%d", fd);
    std::string path(prefix);
    if (name != nullptr) {
        path += '/';
        path += name;
    }
    return path;
}

ssize_t orErrno(ssize_t result) {
    return result < 0 ? -errno : result;
}

}  // namespace

void EntryCalls::assumeOldKernel() {
    g_haveFchmodat2.store(false);
    g_haveGetxattrat.store(false);
}

ssize_t EntryCalls::getXattrAt(int folderFd, const char* name, const char* attribute, char* buffer,
                               std::size_t size) const {
    if (g_haveGetxattrat.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<std::uintptr_t>(buffer), static_cast<std::uint32_t>(size), 0};
        const long got =
            ::syscall(kSysGetxattrat, folderFd, name, AT_SYMLINK_NOFOLLOW, attribute, &args, sizeof args);
        if (got >= 0 || errno != ENOSYS)
            return orErrno(got);
        g_haveGetxattrat.store(false, std::memory_order_relaxed);
    }
    // The folder through its handle, the name in it without following a link.
    const std::string inFolder = procPath(folderFd, name);
    return orErrno(::lgetxattr(inFolder.c_str(), attribute, buffer, size));  // /proc/self/fd/N/name
}

ssize_t EntryCalls::getXattr(EntryHandle entry, const char* attribute, char* buffer, std::size_t size) const {
    if (!entry.pathOnly)
        return orErrno(::fgetxattr(entry.fd, attribute, buffer, size));
    // getxattrat refuses O_PATH handles, so this is the way on every kernel.
    const std::string handle = procPath(entry.fd);
    return orErrno(::getxattr(handle.c_str(), attribute, buffer, size));  // /proc/self/fd/N
}

int EntryCalls::setXattr(EntryHandle entry, const char* attribute, const std::string& value) {
    if (!entry.pathOnly)
        return ::fsetxattr(entry.fd, attribute, value.data(), value.size(), 0) == 0 ? 0 : errno;
    const std::string handle = procPath(entry.fd);
    const int done = ::setxattr(handle.c_str(), attribute, value.data(), value.size(), 0);  // /proc/self/fd/N
    return done == 0 ? 0 : errno;
}

int EntryCalls::removeXattr(EntryHandle entry, const char* attribute) {
    if (!entry.pathOnly)
        return ::fremovexattr(entry.fd, attribute) == 0 ? 0 : errno;
    const std::string handle = procPath(entry.fd);
    return ::removexattr(handle.c_str(), attribute) == 0 ? 0 : errno;  // /proc/self/fd/N
}

int EntryCalls::changeMode(EntryHandle entry, mode_t mode) {
    if (!entry.pathOnly)
        return ::fchmod(entry.fd, mode) == 0 ? 0 : errno;
    const int entryFd = entry.fd;
    if (g_haveFchmodat2.load(std::memory_order_relaxed)) {
        const long done = ::syscall(kSysFchmodat2, entryFd, "", mode, AT_EMPTY_PATH);
        if (done == 0 || errno != ENOSYS)
            return done == 0 ? 0 : errno;
        g_haveFchmodat2.store(false, std::memory_order_relaxed);
    }
    const std::string handle = procPath(entryFd);
    return ::chmod(handle.c_str(), mode) == 0 ? 0 : errno;  // /proc/self/fd/N
}

int EntryCalls::setLastWriteTime(EntryHandle entry, const struct timespec& when) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, when};
    // On a handle for reading the call needs no look-up at all.
    const int done = entry.pathOnly ? ::utimensat(entry.fd, "", times, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW)
                                    : ::futimens(entry.fd, times);
    return done == 0 ? 0 : errno;
}

int EntryCalls::setFatAttributes(int fd, std::uint32_t attributes) {
    return ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attributes) == 0 ? 0 : errno;
}

int EntryCalls::reopenForReading(int pathFd) const {
    const int fd = ::open(procPath(pathFd).c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);  // /proc/self/fd: the handle itself
    return fd >= 0 ? fd : -errno;
}

}  // namespace tolvane::platform::posix
