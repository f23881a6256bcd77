// delayfs: a FUSE file system that mirrors a source folder and holds every
// request for a fixed time before it answers, as a round trip to a file
// server would. The benchmarks mount it to measure the program as on a
// Samba or NFS share, without a server.
//
//   delayfs [--delay-us N] [--name-cache-s S] [--attr-cache-s S] SOURCE MOUNTPOINT [FUSE options]
//
// Every request the kernel sends and a caller waits for costs one wait, so
// that every attribute read or write of a caller is one round trip, as on a
// share whose client caches no attributes. The kernel keeps the names it has
// looked up (for an hour by default), so a path is not looked up again
// component by component on every call. Requests run on many threads at
// once: parallel callers overlap their waits as they do on a real share.
//
// Links are never followed: every entry is reached as a name in its folder,
// through an O_PATH handle of that folder, with the *at calls and
// AT_SYMLINK_NOFOLLOW; a link is mirrored as a link. Only folders keep a
// handle open, so a tree of a million files needs no million descriptors.
// The xattr calls have *at forms since Linux 6.13; before, they go through
// /proc/self/fd/FOLDER/NAME without following the last name.
//
// Everything is done with the rights of the user who mounted it, and without
// "-o allow_other" the kernel lets nobody else in, so the source file system's
// own checks are the right ones. "-o default_permissions" would add a GETATTR
// of every folder on the way to each name (a round trip no share client makes);
// it is added only where others are let in.
#define FUSE_USE_VERSION 312

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Calls newer than Debian 12's headers (the generic numbers, x86-64's too).
constexpr long kSysFchmodat2 = 452;   // Linux 6.6
constexpr long kSysSetxattrat = 463;  // Linux 6.13, like the three below
constexpr long kSysGetxattrat = 464;
constexpr long kSysListxattrat = 465;
constexpr long kSysRemovexattrat = 466;

constexpr long kDefaultDelayUs = 200;
constexpr long kMaxDelayUs = 10'000'000;
constexpr unsigned kDefaultMaxThreads = 64;

// The argument block of the *xattrat calls (include/uapi/linux/xattr.h).
struct XattrArgs {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};

// Cleared at the first ENOSYS: the running kernel lacks the call.
std::atomic<bool> g_haveFchmodat2{true};
std::atomic<bool> g_haveXattrat{true};

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

// One mirrored entry. The kernel names it by the address of this record.
// It is the name `name` in the folder `parent`; a folder also keeps an
// O_PATH handle, through which its own entries are reached.
struct Inode {
    Inode* parent = nullptr;  // null for the root, and once the name is gone
    std::string name;         // "." for the root
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t type = 0;  // S_IFMT bits
    int fd = -1;      // folders only: O_PATH | O_DIRECTORY, never through a link
    // Under Mirror::mutex: the kernel's lookups, and the records whose
    // parent this is. The record lives while either is above zero.
    std::uint64_t lookups = 0;
    std::uint64_t children = 0;
};

// The mounted state: the source folder, every entry the kernel knows, and
// the settings.
struct Mirror {
    Inode root;
    // Guards `names`, every record's parent, name, lookups and children.
    // Held for a few microseconds, never while a request waits.
    std::mutex mutex;
    std::map<std::pair<const Inode*, std::string>, Inode*> names;
    timespec delay{0, kDefaultDelayUs * 1000};
    double nameSeconds = 3600;  // how long the kernel keeps a name's inode
    double attrSeconds = 0;     // how long it keeps an inode's attributes
    std::atomic<bool> outOfHandlesSaid{false};
};

Mirror* mirrorOf(fuse_req_t req) {
    return static_cast<Mirror*>(fuse_req_userdata(req));
}

Inode& inodeOf(fuse_req_t req, fuse_ino_t ino) {
    if (ino == FUSE_ROOT_ID)
        return mirrorOf(req)->root;
    return *reinterpret_cast<Inode*>(static_cast<std::uintptr_t>(ino));
}

fuse_ino_t idOf(const Inode& inode) {
    return reinterpret_cast<std::uintptr_t>(&inode);
}

// The network round trip: every request waits this long, on its own thread,
// before it is carried out.
void holdRequest(fuse_req_t req) {
    const timespec& delay = mirrorOf(req)->delay;
    if (delay.tv_sec == 0 && delay.tv_nsec == 0)
        return;
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += delay.tv_sec;
    until.tv_nsec += delay.tv_nsec;
    if (until.tv_nsec >= 1'000'000'000) {
        until.tv_nsec -= 1'000'000'000;
        ++until.tv_sec;
    }
    // Absolute, so that a signal cannot stretch the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// A name the kernel hands us is one component; refuse anything that would
// lead elsewhere, "." and ".." included (".." of the root leaves the source).
bool isPlainName(const char* name) {
    return name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

void replyErrno(fuse_req_t req, int error) {
    fuse_reply_err(req, error);
}

// errno, said once on stderr when it means that we ran out of descriptors:
// every known folder holds one.
int handleError(Mirror& mirror) {
    const int error = errno;
    if ((error == EMFILE || error == ENFILE) && !mirror.outOfHandlesSaid.exchange(true))
        fuse_log(FUSE_LOG_ERR, "delayfs: out of file descriptors (one per known folder): %s\n",
                 std::strerror(error));
    return error;
}

// ---- The records ------------------------------------------------------------

// Takes the record's name out of its folder: the entry is gone or replaced.
// Returns the folder, whose child count the caller must drop.
Inode* detachLocked(Mirror& mirror, Inode& inode) {
    Inode* parent = inode.parent;
    if (parent == nullptr)
        return nullptr;
    const auto found = mirror.names.find({parent, inode.name});
    if (found != mirror.names.end() && found->second == &inode)
        mirror.names.erase(found);
    inode.parent = nullptr;
    return parent;
}

// Frees `inode` and then each folder above it that nothing holds any more.
void releaseLocked(Mirror& mirror, Inode* inode, std::vector<int>& handlesToClose) {
    while (inode != nullptr && inode != &mirror.root && inode->lookups == 0 && inode->children == 0) {
        Inode* parent = detachLocked(mirror, *inode);
        if (inode->fd >= 0)
            handlesToClose.push_back(inode->fd);
        delete inode;
        if (parent == nullptr)
            break;
        --parent->children;
        inode = parent;
    }
}

void closeAll(const std::vector<int>& handles) {
    for (const int fd : handles) {
        if (::close(fd) != 0)
            fuse_log(FUSE_LOG_ERR, "delayfs: closing a folder's handle: %s\n", std::strerror(errno));
    }
}

// Drops a name and the folder's hold on the record (unlink, rename over it).
void forgetName(Mirror& mirror, Inode& folder, const std::string& name) {
    std::vector<int> handles;
    {
        std::lock_guard lock(mirror.mutex);
        const auto found = mirror.names.find({&folder, name});
        if (found == mirror.names.end())
            return;
        Inode& inode = *found->second;
        Inode* parent = detachLocked(mirror, inode);
        --parent->children;
        releaseLocked(mirror, &inode, handles);
        releaseLocked(mirror, parent, handles);
    }
    closeAll(handles);
}

// Drops `count` of the kernel's lookups of a record.
void forgetLookups(Mirror& mirror, Inode& inode, std::uint64_t count) {
    if (&inode == &mirror.root)
        return;
    std::vector<int> handles;
    {
        std::lock_guard lock(mirror.mutex);
        if (count > inode.lookups) {
            fuse_log(FUSE_LOG_ERR, "delayfs: the kernel forgot more lookups than it made\n");
            count = inode.lookups;
        }
        inode.lookups -= count;
        releaseLocked(mirror, &inode, handles);
    }
    closeAll(handles);
}

// Counts a lookup of `name` in `folder`, found with `st` (and, for a folder,
// the handle `fd`, owned by this call), and fills the kernel's entry.
void enterName(Mirror& mirror, Inode& folder, const char* name, const struct stat& st, UniqueFd fd,
               fuse_entry_param& entry) {
    std::vector<int> handles;
    Inode* inode = nullptr;
    {
        std::lock_guard lock(mirror.mutex);
        const auto found = mirror.names.find({&folder, name});
        if (found != mirror.names.end()) {
            Inode& known = *found->second;
            if (known.dev == st.st_dev && known.ino == st.st_ino && known.type == (st.st_mode & S_IFMT)) {
                inode = &known;
            } else {
                // Replaced behind our back: the old record keeps its lookups, not the name.
                detachLocked(mirror, known);
                --folder.children;
                releaseLocked(mirror, &known, handles);
            }
        }
        if (inode == nullptr) {
            inode = new Inode;
            inode->parent = &folder;
            inode->name = name;
            inode->dev = st.st_dev;
            inode->ino = st.st_ino;
            inode->type = st.st_mode & S_IFMT;
            inode->fd = fd.release();
            ++folder.children;
            mirror.names.emplace(std::make_pair(&folder, inode->name), inode);
        }
        ++inode->lookups;
    }
    closeAll(handles);
    std::memset(&entry, 0, sizeof entry);
    entry.ino = idOf(*inode);
    entry.attr = st;
    entry.attr_timeout = mirror.attrSeconds;
    entry.entry_timeout = mirror.nameSeconds;
}

// Looks `name` up in `folder`, never following a link. Returns 0 or errno.
int lookUp(Mirror& mirror, Inode& folder, const char* name, fuse_entry_param& entry) {
    struct stat st {};
    if (::fstatat(folder.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    UniqueFd fd;
    if (S_ISDIR(st.st_mode)) {
        fd = UniqueFd(::openat(folder.fd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // The attributes of the folder we hold, should the name have changed meanwhile.
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
            return handleError(mirror);
    }
    enterName(mirror, folder, name, st, std::move(fd), entry);
    return 0;
}

// Answers a request that made a lookup; if the kernel never takes the answer
// (the caller was interrupted), the lookup is taken back.
void replyEntry(fuse_req_t req, const fuse_entry_param& entry) {
    if (fuse_reply_entry(req, &entry) != 0)
        forgetLookups(*mirrorOf(req), *reinterpret_cast<Inode*>(static_cast<std::uintptr_t>(entry.ino)), 1);
}

void replyLookedUp(fuse_req_t req, Inode& folder, const char* name) {
    fuse_entry_param entry;
    const int error = lookUp(*mirrorOf(req), folder, name, entry);
    if (error != 0)
        replyErrno(req, error);
    else
        replyEntry(req, entry);
}

// Where an entry is now: its folder (a duplicate of the folder's handle,
// which a rename elsewhere may close meanwhile) and its name there.
struct Address {
    UniqueFd folder;
    std::string name;
    int folderFd() const { return folder.get(); }
    const char* nameText() const { return name.c_str(); }
    // The entry for calls that only take a path; the last name is not followed.
    std::string procPath() const { return "/proc/self/fd/" + std::to_string(folder.get()) + "/" + name; }
};

// Returns 0, ENOENT for an entry whose name is gone, or errno.
int addressOf(Mirror& mirror, const Inode& inode, Address& address) {
    std::lock_guard lock(mirror.mutex);
    const Inode* folder = &inode == &mirror.root ? &mirror.root : inode.parent;
    if (folder == nullptr)
        return ENOENT;
    address.folder = UniqueFd(::fcntl(folder->fd, F_DUPFD_CLOEXEC, 0));
    if (address.folder.get() < 0)
        return handleError(mirror);
    address.name = &inode == &mirror.root ? "." : inode.name;
    return 0;
}

// The entry's attributes; ESTALE when its name now holds another entry.
int statOf(Mirror& mirror, const Inode& inode, struct stat& st) {
    Address at;
    if (const int error = addressOf(mirror, inode, at); error != 0)
        return error;
    if (::fstatat(at.folderFd(), at.nameText(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (st.st_dev != inode.dev || st.st_ino != inode.ino)
        return ESTALE;
    return 0;
}

// `fi` names an open file only for regular files (a folder's is a FolderHandle).
int openFdOf(const Inode& inode, const fuse_file_info* fi) {
    return fi != nullptr && inode.type == S_IFREG ? static_cast<int>(fi->fh) : -1;
}

void replyAttr(fuse_req_t req, const Inode& inode, fuse_file_info* fi) {
    struct stat st {};
    const int error = openFdOf(inode, fi) >= 0 ? (::fstat(static_cast<int>(fi->fh), &st) == 0 ? 0 : errno)
                                               : statOf(*mirrorOf(req), inode, st);
    if (error != 0)
        replyErrno(req, error);
    else
        fuse_reply_attr(req, &st, mirrorOf(req)->attrSeconds);
}

// ---- The calls without a form that takes a folder and a name everywhere ----

int changeMode(const Address& at, mode_t mode) {
    if (g_haveFchmodat2.load(std::memory_order_relaxed)) {
        if (::syscall(kSysFchmodat2, at.folderFd(), at.nameText(), mode, AT_SYMLINK_NOFOLLOW) == 0)
            return 0;
        if (errno != ENOSYS)
            return errno;
        g_haveFchmodat2.store(false, std::memory_order_relaxed);
    }
    // Before Linux 6.6 the C library does it through /proc (and refuses a link).
    return ::fchmodat(at.folderFd(), at.nameText(), mode, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// The *xattrat calls return -1 with ENOSYS on kernels before 6.13; `fallback` is then used for good.
template <typename Fallback>
long xattrCall(long result, Fallback fallback) {
    if (result >= 0 || errno != ENOSYS)
        return result;
    g_haveXattrat.store(false, std::memory_order_relaxed);
    return fallback();
}

ssize_t getXattr(const Address& at, const char* name, char* value, std::size_t size) {
    const auto fallback = [&] { return ::lgetxattr(at.procPath().c_str(), name, value, size); };
    if (!g_haveXattrat.load(std::memory_order_relaxed))
        return fallback();
    XattrArgs args{reinterpret_cast<std::uintptr_t>(value), static_cast<std::uint32_t>(size), 0};
    return xattrCall(::syscall(kSysGetxattrat, at.folderFd(), at.nameText(), AT_SYMLINK_NOFOLLOW, name, &args,
                               sizeof args),
                     fallback);
}

ssize_t listXattr(const Address& at, char* list, std::size_t size) {
    const auto fallback = [&] { return ::llistxattr(at.procPath().c_str(), list, size); };
    if (!g_haveXattrat.load(std::memory_order_relaxed))
        return fallback();
    return xattrCall(
        ::syscall(kSysListxattrat, at.folderFd(), at.nameText(), AT_SYMLINK_NOFOLLOW, list, size), fallback);
}

int setXattr(const Address& at, const char* name, const char* value, std::size_t size, int flags) {
    const auto fallback = [&] { return ::lsetxattr(at.procPath().c_str(), name, value, size, flags); };
    if (!g_haveXattrat.load(std::memory_order_relaxed))
        return fallback() == 0 ? 0 : errno;
    XattrArgs args{reinterpret_cast<std::uintptr_t>(value), static_cast<std::uint32_t>(size),
                   static_cast<std::uint32_t>(flags)};
    const long done = xattrCall(::syscall(kSysSetxattrat, at.folderFd(), at.nameText(), AT_SYMLINK_NOFOLLOW,
                                          name, &args, sizeof args),
                                fallback);
    return done == 0 ? 0 : errno;
}

int removeXattr(const Address& at, const char* name) {
    const auto fallback = [&] { return ::lremovexattr(at.procPath().c_str(), name); };
    if (!g_haveXattrat.load(std::memory_order_relaxed))
        return fallback() == 0 ? 0 : errno;
    const long done = xattrCall(
        ::syscall(kSysRemovexattrat, at.folderFd(), at.nameText(), AT_SYMLINK_NOFOLLOW, name), fallback);
    return done == 0 ? 0 : errno;
}

// ---- The requests ---------------------------------------------------------

void onInit(void*, fuse_conn_info* conn) {
    // The kernel must not answer writes from its own cache: every write is a round trip.
    conn->want &= ~static_cast<unsigned>(FUSE_CAP_WRITEBACK_CACHE);
}

void onDestroy(void* data) {
    // Whatever the kernel had not forgotten at the unmount.
    Mirror& mirror = *static_cast<Mirror*>(data);
    std::vector<int> handles;
    for (auto& [key, inode] : mirror.names) {
        if (inode->fd >= 0)
            handles.push_back(inode->fd);
        delete inode;
    }
    mirror.names.clear();
    closeAll(handles);
}

void onLookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
    holdRequest(req);
    if (!isPlainName(name))
        return replyErrno(req, EINVAL);
    replyLookedUp(req, inodeOf(req, parent), name);
}

void onForget(fuse_req_t req, fuse_ino_t ino, std::uint64_t nlookup) {
    // The kernel waits for no answer here, so there is no round trip to hold.
    forgetLookups(*mirrorOf(req), inodeOf(req, ino), nlookup);
    fuse_reply_none(req);
}

void onForgetMulti(fuse_req_t req, std::size_t count, fuse_forget_data* forgets) {
    for (std::size_t i = 0; i < count; ++i)
        forgetLookups(*mirrorOf(req), inodeOf(req, forgets[i].ino), forgets[i].nlookup);
    fuse_reply_none(req);
}

void onGetattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    holdRequest(req);
    replyAttr(req, inodeOf(req, ino), fi);
}

void onSetattr(fuse_req_t req, fuse_ino_t ino, struct stat* attr, int valid, fuse_file_info* fi) {
    holdRequest(req);
    Mirror& mirror = *mirrorOf(req);
    Inode& inode = inodeOf(req, ino);
    const int openFd = openFdOf(inode, fi);
    Address at;
    if (const int error = addressOf(mirror, inode, at); error != 0 && openFd < 0)
        return replyErrno(req, error);

    if ((valid & FUSE_SET_ATTR_MODE) != 0) {
        const int error =
            openFd >= 0 ? (::fchmod(openFd, attr->st_mode) == 0 ? 0 : errno) : changeMode(at, attr->st_mode);
        if (error != 0)
            return replyErrno(req, error);
    }
    if ((valid & (FUSE_SET_ATTR_UID | FUSE_SET_ATTR_GID)) != 0) {
        const uid_t uid = (valid & FUSE_SET_ATTR_UID) != 0 ? attr->st_uid : static_cast<uid_t>(-1);
        const gid_t gid = (valid & FUSE_SET_ATTR_GID) != 0 ? attr->st_gid : static_cast<gid_t>(-1);
        const int done = openFd >= 0
                             ? ::fchown(openFd, uid, gid)
                             : ::fchownat(at.folderFd(), at.nameText(), uid, gid, AT_SYMLINK_NOFOLLOW);
        if (done != 0)
            return replyErrno(req, errno);
    }
    if ((valid & FUSE_SET_ATTR_SIZE) != 0) {
        // No call truncates a name in a folder: open it, without following a link.
        UniqueFd opened;
        if (openFd < 0) {
            opened = UniqueFd(
                ::openat(at.folderFd(), at.nameText(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (opened.get() < 0)
                return replyErrno(req, handleError(mirror));
        }
        if (::ftruncate(openFd >= 0 ? openFd : opened.get(), attr->st_size) != 0)
            return replyErrno(req, errno);
    }
    if ((valid & (FUSE_SET_ATTR_ATIME | FUSE_SET_ATTR_MTIME)) != 0) {
        // A time the caller did not name stays as it is: setting only the
        // last-write time must leave the access time alone.
        timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
        if ((valid & FUSE_SET_ATTR_ATIME_NOW) != 0)
            times[0].tv_nsec = UTIME_NOW;
        else if ((valid & FUSE_SET_ATTR_ATIME) != 0)
            times[0] = attr->st_atim;
        if ((valid & FUSE_SET_ATTR_MTIME_NOW) != 0)
            times[1].tv_nsec = UTIME_NOW;
        else if ((valid & FUSE_SET_ATTR_MTIME) != 0)
            times[1] = attr->st_mtim;
        const int done = openFd >= 0 ? ::futimens(openFd, times)
                                     : ::utimensat(at.folderFd(), at.nameText(), times, AT_SYMLINK_NOFOLLOW);
        if (done != 0)
            return replyErrno(req, errno);
    }
    replyAttr(req, inode, fi);
}

void onReadlink(fuse_req_t req, fuse_ino_t ino) {
    holdRequest(req);
    Address at;
    if (const int error = addressOf(*mirrorOf(req), inodeOf(req, ino), at); error != 0)
        return replyErrno(req, error);
    char target[PATH_MAX + 1];
    const ssize_t size = ::readlinkat(at.folderFd(), at.nameText(), target, sizeof target);
    if (size < 0)
        return replyErrno(req, errno);
    if (static_cast<std::size_t>(size) >= sizeof target)
        return replyErrno(req, ENAMETOOLONG);
    target[size] = '\0';
    fuse_reply_readlink(req, target);
}

void onMkdir(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode) {
    holdRequest(req);
    if (!isPlainName(name))
        return replyErrno(req, EINVAL);
    Inode& folder = inodeOf(req, parent);
    if (::mkdirat(folder.fd, name, mode) != 0)
        return replyErrno(req, errno);
    replyLookedUp(req, folder, name);
}

void onSymlink(fuse_req_t req, const char* target, fuse_ino_t parent, const char* name) {
    holdRequest(req);
    if (!isPlainName(name))
        return replyErrno(req, EINVAL);
    Inode& folder = inodeOf(req, parent);
    if (::symlinkat(target, folder.fd, name) != 0)
        return replyErrno(req, errno);
    replyLookedUp(req, folder, name);
}

void onLink(fuse_req_t req, fuse_ino_t ino, fuse_ino_t newParent, const char* newName) {
    holdRequest(req);
    if (!isPlainName(newName))
        return replyErrno(req, EINVAL);
    Address at;
    if (const int error = addressOf(*mirrorOf(req), inodeOf(req, ino), at); error != 0)
        return replyErrno(req, error);
    Inode& folder = inodeOf(req, newParent);
    // Without AT_SYMLINK_FOLLOW a link is linked as the link itself.
    if (::linkat(at.folderFd(), at.nameText(), folder.fd, newName, 0) != 0)
        return replyErrno(req, errno);
    replyLookedUp(req, folder, newName);
}

void removeName(fuse_req_t req, fuse_ino_t parent, const char* name, int flags) {
    holdRequest(req);
    if (!isPlainName(name))
        return replyErrno(req, EINVAL);
    Inode& folder = inodeOf(req, parent);
    if (::unlinkat(folder.fd, name, flags) != 0)
        return replyErrno(req, errno);
    forgetName(*mirrorOf(req), folder, name);
    replyErrno(req, 0);
}

void onUnlink(fuse_req_t req, fuse_ino_t parent, const char* name) {
    removeName(req, parent, name, 0);
}

void onRmdir(fuse_req_t req, fuse_ino_t parent, const char* name) {
    removeName(req, parent, name, AT_REMOVEDIR);
}

void onRename(fuse_req_t req, fuse_ino_t parent, const char* name, fuse_ino_t newParent, const char* newName,
              unsigned int flags) {
    holdRequest(req);
    if (!isPlainName(name) || !isPlainName(newName))
        return replyErrno(req, EINVAL);
    Mirror& mirror = *mirrorOf(req);
    Inode& from = inodeOf(req, parent);
    Inode& to = inodeOf(req, newParent);
    if (::renameat2(from.fd, name, to.fd, newName, flags) != 0)
        return replyErrno(req, errno);

    std::vector<int> handles;
    {
        std::lock_guard lock(mirror.mutex);
        const auto take = [&](Inode& folder, const std::string& key) -> Inode* {
            const auto found = mirror.names.find({&folder, key});
            if (found == mirror.names.end())
                return nullptr;
            Inode* inode = found->second;
            mirror.names.erase(found);
            return inode;
        };
        const auto place = [&](Inode* inode, Inode& folder, const std::string& key) {
            if (inode == nullptr)
                return;
            --inode->parent->children;
            Inode* oldFolder = inode->parent;
            inode->parent = &folder;
            inode->name = key;
            ++folder.children;
            mirror.names.emplace(std::make_pair(&folder, key), inode);
            releaseLocked(mirror, oldFolder, handles);
        };
        Inode* moved = take(from, name);
        Inode* other = take(to, newName);
        if ((flags & RENAME_EXCHANGE) != 0) {
            place(other, from, name);
        } else if (other != nullptr) {
            // Replaced: its name is gone.
            other->parent = nullptr;
            --to.children;
            releaseLocked(mirror, other, handles);
            releaseLocked(mirror, &to, handles);
        }
        place(moved, to, newName);
    }
    closeAll(handles);
    replyErrno(req, 0);
}

// The flags the caller opened with, and never through a link: the kernel has
// followed the caller's links already, so a link here was put in meanwhile.
int openFlags(int flags) {
    return flags | O_NOFOLLOW | O_CLOEXEC;
}

void onOpen(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    holdRequest(req);
    Mirror& mirror = *mirrorOf(req);
    Address at;
    if (const int error = addressOf(mirror, inodeOf(req, ino), at); error != 0)
        return replyErrno(req, error);
    const int fd = ::openat(at.folderFd(), at.nameText(), openFlags(fi->flags));
    if (fd < 0)
        return replyErrno(req, handleError(mirror));
    fi->fh = static_cast<std::uint64_t>(fd);
    if (fuse_reply_open(req, fi) != 0)
        ::close(fd);
}

void onCreate(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode, fuse_file_info* fi) {
    holdRequest(req);
    if (!isPlainName(name))
        return replyErrno(req, EINVAL);
    Mirror& mirror = *mirrorOf(req);
    Inode& folder = inodeOf(req, parent);
    UniqueFd fd(::openat(folder.fd, name, openFlags(fi->flags) | O_CREAT, mode));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return replyErrno(req, handleError(mirror));
    fuse_entry_param entry;
    enterName(mirror, folder, name, st, UniqueFd(), entry);
    fi->fh = static_cast<std::uint64_t>(fd.get());
    if (fuse_reply_create(req, &entry, fi) != 0)
        forgetLookups(mirror, inodeOf(req, entry.ino), 1);
    else
        fd.release();
}

void onRead(fuse_req_t req, fuse_ino_t, std::size_t size, off_t offset, fuse_file_info* fi) {
    holdRequest(req);
    std::vector<char> buffer(size);
    const ssize_t got = ::pread(static_cast<int>(fi->fh), buffer.data(), size, offset);
    if (got < 0)
        return replyErrno(req, errno);
    fuse_reply_buf(req, buffer.data(), static_cast<std::size_t>(got));
}

void onWrite(fuse_req_t req, fuse_ino_t, const char* data, std::size_t size, off_t offset,
             fuse_file_info* fi) {
    holdRequest(req);
    const ssize_t done = ::pwrite(static_cast<int>(fi->fh), data, size, offset);
    if (done < 0)
        return replyErrno(req, errno);
    fuse_reply_write(req, static_cast<std::size_t>(done));
}

void onFlush(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
    holdRequest(req);
    // What close() of the caller's descriptor would report: a close of a duplicate.
    const int copy = ::dup(static_cast<int>(fi->fh));
    if (copy < 0)
        return replyErrno(req, errno);
    replyErrno(req, ::close(copy) == 0 ? 0 : errno);
}

void onRelease(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
    holdRequest(req);
    // The kernel drops this answer's error; flush has told it already.
    if (::close(static_cast<int>(fi->fh)) != 0)
        fuse_log(FUSE_LOG_ERR, "delayfs: closing a file: %s\n", std::strerror(errno));
    replyErrno(req, 0);
}

void onFsync(fuse_req_t req, fuse_ino_t, int dataOnly, fuse_file_info* fi) {
    holdRequest(req);
    const int fd = static_cast<int>(fi->fh);
    replyErrno(req, (dataOnly != 0 ? ::fdatasync(fd) : ::fsync(fd)) == 0 ? 0 : errno);
}

// An open folder: the listing and the entry that did not fit the last answer.
struct FolderHandle {
    DIR* dir = nullptr;
    off_t offset = 0;
    dirent* pending = nullptr;
};

FolderHandle& folderOf(fuse_file_info* fi) {
    return *reinterpret_cast<FolderHandle*>(static_cast<std::uintptr_t>(fi->fh));
}

void onOpendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    holdRequest(req);
    const int fd = ::openat(inodeOf(req, ino).fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return replyErrno(req, errno);
    auto handle = std::make_unique<FolderHandle>();
    handle->dir = ::fdopendir(fd);
    if (handle->dir == nullptr) {
        const int error = errno;
        ::close(fd);
        return replyErrno(req, error);
    }
    fi->fh = reinterpret_cast<std::uintptr_t>(handle.get());
    if (fuse_reply_open(req, fi) != 0)
        ::closedir(handle->dir);
    else
        handle.release();
}

void onReaddir(fuse_req_t req, fuse_ino_t, std::size_t size, off_t offset, fuse_file_info* fi) {
    holdRequest(req);
    FolderHandle& folder = folderOf(fi);
    if (offset != folder.offset) {
        ::seekdir(folder.dir, offset);
        folder.offset = offset;
        folder.pending = nullptr;
    }
    std::vector<char> buffer(size);
    std::size_t used = 0;
    for (;;) {
        if (folder.pending == nullptr) {
            errno = 0;
            folder.pending = ::readdir(folder.dir);
            if (folder.pending == nullptr) {
                // A failure after some entries is told on the next call.
                if (errno != 0 && used == 0)
                    return replyErrno(req, errno);
                break;
            }
        }
        // Only the number and the type: the kernel asks for the rest by lookup.
        struct stat st {};
        st.st_ino = folder.pending->d_ino;
        st.st_mode = static_cast<mode_t>(folder.pending->d_type) << 12;
        const off_t next = folder.pending->d_off;
        const std::size_t needed =
            fuse_add_direntry(req, buffer.data() + used, size - used, folder.pending->d_name, &st, next);
        if (needed > size - used)
            break;
        used += needed;
        folder.pending = nullptr;
        folder.offset = next;
    }
    fuse_reply_buf(req, buffer.data(), used);
}

void onReleasedir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
    holdRequest(req);
    std::unique_ptr<FolderHandle> folder(&folderOf(fi));
    if (::closedir(folder->dir) != 0)
        fuse_log(FUSE_LOG_ERR, "delayfs: closing a folder: %s\n", std::strerror(errno));
    replyErrno(req, 0);
}

void onFsyncdir(fuse_req_t req, fuse_ino_t, int dataOnly, fuse_file_info* fi) {
    holdRequest(req);
    const int fd = ::dirfd(folderOf(fi).dir);
    replyErrno(req, (dataOnly != 0 ? ::fdatasync(fd) : ::fsync(fd)) == 0 ? 0 : errno);
}

void onStatfs(fuse_req_t req, fuse_ino_t ino) {
    holdRequest(req);
    Address at;
    if (const int error = addressOf(*mirrorOf(req), inodeOf(req, ino), at); error != 0)
        return replyErrno(req, error);
    struct statvfs st {};
    if (::fstatvfs(at.folderFd(), &st) != 0)
        return replyErrno(req, errno);
    fuse_reply_statfs(req, &st);
}

// Answers a size query (size 0) with the size, otherwise with the bytes.
void replySized(fuse_req_t req, std::size_t size, ssize_t got, const std::vector<char>& buffer) {
    if (got < 0)
        replyErrno(req, errno);
    else if (size == 0)
        fuse_reply_xattr(req, static_cast<std::size_t>(got));
    else
        fuse_reply_buf(req, buffer.data(), static_cast<std::size_t>(got));
}

void onSetxattr(fuse_req_t req, fuse_ino_t ino, const char* name, const char* value, std::size_t size,
                int flags) {
    holdRequest(req);
    Address at;
    int error = addressOf(*mirrorOf(req), inodeOf(req, ino), at);
    if (error == 0)
        error = setXattr(at, name, value, size, flags);
    replyErrno(req, error);
}

void onGetxattr(fuse_req_t req, fuse_ino_t ino, const char* name, std::size_t size) {
    holdRequest(req);
    Address at;
    if (const int error = addressOf(*mirrorOf(req), inodeOf(req, ino), at); error != 0)
        return replyErrno(req, error);
    std::vector<char> buffer(size);
    replySized(req, size, getXattr(at, name, size == 0 ? nullptr : buffer.data(), size), buffer);
}

void onListxattr(fuse_req_t req, fuse_ino_t ino, std::size_t size) {
    holdRequest(req);
    Address at;
    if (const int error = addressOf(*mirrorOf(req), inodeOf(req, ino), at); error != 0)
        return replyErrno(req, error);
    std::vector<char> buffer(size);
    replySized(req, size, listXattr(at, size == 0 ? nullptr : buffer.data(), size), buffer);
}

void onRemovexattr(fuse_req_t req, fuse_ino_t ino, const char* name) {
    holdRequest(req);
    Address at;
    int error = addressOf(*mirrorOf(req), inodeOf(req, ino), at);
    if (error == 0)
        error = removeXattr(at, name);
    replyErrno(req, error);
}

fuse_lowlevel_ops makeOperations() {
    fuse_lowlevel_ops ops{};
    ops.init = onInit;
    ops.destroy = onDestroy;
    ops.lookup = onLookup;
    ops.forget = onForget;
    ops.forget_multi = onForgetMulti;
    ops.getattr = onGetattr;
    ops.setattr = onSetattr;
    ops.readlink = onReadlink;
    ops.mkdir = onMkdir;
    ops.symlink = onSymlink;
    ops.link = onLink;
    ops.unlink = onUnlink;
    ops.rmdir = onRmdir;
    ops.rename = onRename;
    ops.open = onOpen;
    ops.create = onCreate;
    ops.read = onRead;
    ops.write = onWrite;
    ops.flush = onFlush;
    ops.release = onRelease;
    ops.fsync = onFsync;
    ops.opendir = onOpendir;
    ops.readdir = onReaddir;
    ops.releasedir = onReleasedir;
    ops.fsyncdir = onFsyncdir;
    ops.statfs = onStatfs;
    ops.setxattr = onSetxattr;
    ops.getxattr = onGetxattr;
    ops.listxattr = onListxattr;
    ops.removexattr = onRemovexattr;
    return ops;
}

// ---- Start-up ---------------------------------------------------------------

void printUsage(const char* program) {
    std::printf(
        "usage: %s [--delay-us N] [--name-cache-s S] [--attr-cache-s S] SOURCE MOUNTPOINT [FUSE options]\n"
        "Mirrors SOURCE at MOUNTPOINT and holds every request N microseconds\n"
        "(default %ld) before carrying it out, as a file server's round trip would.\n"
        "  --delay-us N       the wait per request, 0 to %ld\n"
        "  --name-cache-s S   how long the kernel keeps a looked-up name (default 3600)\n"
        "  --attr-cache-s S   how long it keeps attributes without asking again\n"
        "                     (default 0: every stat asks)\n"
        "Unmount with: fusermount3 -u MOUNTPOINT\n\n",
        program, kDefaultDelayUs, kMaxDelayUs);
    fuse_cmdline_help();
    fuse_lowlevel_help();
}

// A whole number in [0, max] and nothing else.
bool parseWhole(const char* text, long max, long& value) {
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < 0 || parsed > max)
        return false;
    value = parsed;
    return true;
}

// Seconds in [0, one day] and nothing else.
bool parseSeconds(const char* text, double& value) {
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(parsed >= 0 && parsed <= 86400))
        return false;
    value = parsed;
    return true;
}

// Whether a "-o" list lets users other than the mounting one in.
bool letsOthersIn(const std::string& options) {
    std::size_t start = 0;
    while (start <= options.size()) {
        const std::size_t end = std::min(options.find(',', start), options.size());
        const std::string option = options.substr(start, end - start);
        if (option == "allow_other" || option == "allow_root")
            return true;
        start = end + 1;
    }
    return false;
}

// The command line split: our options and the source folder taken out, the
// rest left for libfuse.
struct CommandLine {
    const char* source = nullptr;
    std::vector<char*> fuseArgs;
    bool othersLetIn = false;
};

// Returns false after telling what is wrong.
bool parseCommandLine(int argc, char** argv, Mirror& mirror, CommandLine& line) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--delay-us" || arg == "--name-cache-s" || arg == "--attr-cache-s") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "delayfs: %s needs a value\n", argv[i]);
                return false;
            }
            const char* value = argv[++i];
            long delayUs = 0;
            const bool valid = arg == "--delay-us"       ? parseWhole(value, kMaxDelayUs, delayUs)
                               : arg == "--name-cache-s" ? parseSeconds(value, mirror.nameSeconds)
                                                         : parseSeconds(value, mirror.attrSeconds);
            if (!valid) {
                std::fprintf(stderr, "delayfs: %s: not a valid value: %s\n", arg.c_str(), value);
                return false;
            }
            if (arg == "--delay-us")
                mirror.delay = {delayUs / 1'000'000, (delayUs % 1'000'000) * 1000};
        } else if (arg == "-o" && i + 1 < argc) {
            line.othersLetIn = line.othersLetIn || letsOthersIn(argv[i + 1]);
            line.fuseArgs.push_back(argv[i]);
            line.fuseArgs.push_back(argv[++i]);
        } else if (arg.rfind("-o", 0) == 0) {
            line.othersLetIn = line.othersLetIn || letsOthersIn(arg.substr(2));
            line.fuseArgs.push_back(argv[i]);
        } else if (line.source == nullptr && !arg.empty() && arg[0] != '-') {
            line.source = argv[i];
        } else {
            line.fuseArgs.push_back(argv[i]);
        }
    }
    return true;
}

// Every folder the kernel knows holds a handle: allow as many as the
// process may have.
void raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        std::fprintf(stderr, "delayfs: cannot raise the open file limit: %s\n", std::strerror(errno));
}

// Serves the mounted session until it is unmounted or stopped by a signal.
int serve(fuse_session* session, const fuse_cmdline_opts& opts) {
    if (opts.singlethread)
        return fuse_session_loop(session);
    fuse_loop_config* config = fuse_loop_cfg_create();
    if (config == nullptr)
        return -ENOMEM;
    fuse_loop_cfg_set_max_threads(config, opts.max_threads);
    fuse_loop_cfg_set_idle_threads(config, opts.max_idle_threads);
    fuse_loop_cfg_set_clone_fd(config, static_cast<unsigned>(opts.clone_fd));
    const int status = fuse_session_loop_mt(session, config);
    fuse_loop_cfg_destroy(config);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Mirror mirror;
    CommandLine line;
    // Enough workers for many parallel callers, kept alive between bursts
    // (libfuse's own default is 10); "-o max_threads=N" given later wins.
    std::string threads = "-omax_threads=" + std::to_string(kDefaultMaxThreads) +
                          ",max_idle_threads=" + std::to_string(kDefaultMaxThreads);
    line.fuseArgs = {argv[0], threads.data()};
    if (!parseCommandLine(argc, argv, mirror, line))
        return 2;

    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(line.fuseArgs.size()), line.fuseArgs.data());
    fuse_cmdline_opts opts{};
    if (fuse_parse_cmdline(&args, &opts) != 0)
        return 2;
    std::unique_ptr<char, decltype(&std::free)> mountpoint(opts.mountpoint, &std::free);
    std::unique_ptr<fuse_args, decltype(&fuse_opt_free_args)> argsOwner(&args, &fuse_opt_free_args);
    if (opts.show_help) {
        printUsage(argv[0]);
        return 0;
    }
    if (opts.show_version) {
        fuse_lowlevel_version();
        return 0;
    }
    if (line.source == nullptr || !mountpoint) {
        std::fprintf(stderr,
                     "usage: %s [--delay-us N] [--name-cache-s S] [--attr-cache-s S] SOURCE MOUNTPOINT "
                     "[FUSE options]\n",
                     argv[0]);
        return 2;
    }
    // Where other users are let in, the kernel must check their rights: we act with ours.
    if (fuse_opt_add_arg(&args, "-ofsname=delayfs") != 0 ||
        (line.othersLetIn && fuse_opt_add_arg(&args, "-odefault_permissions") != 0))
        return 1;

    mirror.root.fd = ::open(line.source, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (mirror.root.fd < 0) {
        std::fprintf(stderr, "delayfs: %s: %s\n", line.source, std::strerror(errno));
        return 1;
    }
    struct stat rootStat {};
    if (::fstat(mirror.root.fd, &rootStat) != 0) {
        std::fprintf(stderr, "delayfs: %s: %s\n", line.source, std::strerror(errno));
        return 1;
    }
    // assign(1, ...), not = ".": GCC 12 warns falsely (-Wrestrict) on that at -O3.
    mirror.root.name.assign(1, '.');
    mirror.root.dev = rootStat.st_dev;
    mirror.root.ino = rootStat.st_ino;
    mirror.root.type = S_IFDIR;
    mirror.root.lookups = 1;
    // Modes arrive with the caller's umask applied already; ours must not take more away.
    ::umask(0);
    // Waits of a few hundred microseconds need a finer timer than the
    // default slack of 50 us; the worker threads inherit this.
    if (::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) != 0)
        std::fprintf(stderr, "delayfs: cannot make the timer exact: %s\n", std::strerror(errno));
    raiseOpenFileLimit();

    const fuse_lowlevel_ops ops = makeOperations();
    fuse_session* session = fuse_session_new(&args, &ops, sizeof ops, &mirror);
    if (session == nullptr)
        return 1;
    int status = 1;
    if (fuse_set_signal_handlers(session) == 0) {
        if (fuse_session_mount(session, mountpoint.get()) == 0) {
            if (fuse_daemonize(opts.foreground) == 0)
                status = serve(session, opts);
            fuse_session_unmount(session);
        }
        fuse_remove_signal_handlers(session);
    }
    fuse_session_destroy(session);
    return status == 0 ? 0 : 1;
}
