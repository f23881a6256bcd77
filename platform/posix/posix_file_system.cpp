#include "platform/posix/posix_file_system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <list>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/posix/link_target.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/unique_fd.h"

namespace tolvane::platform::posix {

namespace {

// statfs magic numbers (linux/magic.h; exFAT and SMB2 are missing in older headers).
constexpr std::uint32_t kMsdosMagic = 0x4d44;
constexpr std::uint32_t kExfatMagic = 0x2011bab0;
constexpr std::uint32_t kNtfsMagic = 0x5346544e;
constexpr std::uint32_t kFuseMagic = 0x65735546;
constexpr std::uint32_t kCifsMagic = 0xff534d42;
constexpr std::uint32_t kSmb2Magic = 0xfe534d42;
// Network file systems: every call a round trip.
constexpr std::uint32_t kNfsMagic = 0x6969;
constexpr std::uint32_t kSmbMagic = 0x517b;
constexpr std::uint32_t kNinePMagic = 0x01021997;
constexpr std::uint32_t kCephMagic = 0x00c36400;
constexpr std::uint32_t kAfsMagic = 0x5346414f;

constexpr const char* kNtfsAttribName = "system.ntfs_attrib_be";

std::atomic<bool> g_pathHandlesOnly{false};

Failure lastFailure() {
    return failureFromErrno(errno);
}

// Samba and Wine both report names beginning with a dot as hidden.
bool isDotName(std::string_view name) {
    return !name.empty() && name.front() == '.' && name != "." && name != "..";
}

// One name inside a folder: anything else would be a way through other folders.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<long> utcOffsetAt(std::time_t t) {
    std::tm out{};
    if (!::localtime_r(&t, &out))
        return std::nullopt;
    return out.tm_gmtoff;
}

// The entry must still be what it was when it was listed.
Status checkKind(EntryKind now, EntryKind expected) {
    if (isLink(now) == isLink(expected) && (now == EntryKind::kFolder) == (expected == EntryKind::kFolder))
        return {};
    if (isLink(now))
        return Failure{ELOOP, kReasonLinkOnTheWay};
    return Failure{ESTALE, kReasonReplaced};
}

// Opens an anchor by the path the user gave, links in it included. A path
// longer than the system takes in one call is opened a piece at a time.
int openAnchor(std::string_view path) {
    const std::string text(path);
    int fd = ::open(text.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != ENAMETOOLONG)
        return fd;
    // Pieces below PATH_MAX that end at a separator; each opened from the last.
    constexpr std::size_t kPiece = PATH_MAX / 2;
    UniqueFd current;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.size();
        if (end - start > kPiece) {
            end = text.rfind('/', start + kPiece);
            if (end == std::string::npos || end <= start) {
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        std::string piece = text.substr(start, end - start);
        if (piece.empty())
            piece.push_back('/');  // the root; assigning "/" makes GCC 12 warn wrongly of an overlap
        const int next = current.valid()
                             ? ::openat(current.get(), piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                             : ::open(piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            return -1;
        current.reset(next);
        start = end;
        while (start < text.size() && text[start] == '/')
            ++start;
    }
    return current.release();
}

}  // namespace

// ---- An entry open for changes ----------------------------------------------

class PosixOpenEntry : public OpenEntry {
public:
    PosixOpenEntry(PosixFileSystem& fs, UniqueFd fd, bool pathOnly, const struct stat& st,
                   const AttributeStore* store, Stored stored, EntryFacts facts, bool dotName)
        : m_fs(fs),
          m_fd(std::move(fd)),
          m_pathOnly(pathOnly),
          m_st(st),
          m_store(store),
          m_stored(std::move(stored)),
          m_facts(facts),
          m_dotName(dotName) {}

    const EntryFacts& facts() const override { return m_facts; }

    Status writeAttributes(AttributeWord word) override {
        const AttributeWord target = word & attr::kChangeable;
        if ((m_facts.attributes & attr::kChangeable) == target)
            return {};
        // Links are never followed, and user.* xattrs exist only on files and
        // folders. (ntfs-3g shows some flagged files as pipes; its store holds them.)
        if (isLink(m_facts.kind))
            return Failure{EPERM, kReasonLinkAttributes};
        if (m_store->kind() == AttributeStore::Kind::kDosAttrib && !S_ISREG(m_st.st_mode) &&
            !S_ISDIR(m_st.st_mode))
            return Failure{EPERM, kReasonCannotStore};
        if (m_dotName && !(target & attr::kHidden))
            return Failure{EINVAL, kReasonDotNameHidden};

        const EntryRef entry{*m_fs.m_calls, -1, nullptr, EntryHandle{m_fd.get(), m_pathOnly}, m_st};
        mode_t mode = m_st.st_mode;
        auto changed = m_store->change(entry, m_stored, target, m_dotName, mode);
        if (!changed)
            return changed.failure();
        m_stored = std::move(changed).value();
        m_st.st_mode = mode;
        m_facts.attributes = (m_facts.attributes & ~attr::kChangeable) | target;
        return {};
    }

    Status writeLastWriteTime(const LocalDateTime& local) override {
        const std::optional<FileTime> utc = m_fs.utcFor(local);
        if (!utc)
            return Failure{EINVAL, kReasonInvalidDate};
        // Only the owner (or root) may set an explicit time; write permission
        // is not needed. A link gets its own time.
        const struct timespec when { static_cast<std::time_t>(utc->time_since_epoch().count()), 0 };
        if (const Status set = setLastWrite(when); !set)
            return set;
        m_facts.lastWrite = *utc;
        return {};
    }

    EntryState state() const override {
        EntryState state{
            m_facts.attributes & attr::kChangeable,         static_cast<std::uint32_t>(m_st.st_mode & 07777),
            static_cast<std::int64_t>(m_st.st_mtim.tv_sec), static_cast<std::uint32_t>(m_st.st_mtim.tv_nsec),
            static_cast<std::uint64_t>(m_st.st_dev),        static_cast<std::uint64_t>(m_st.st_ino)};
        if (m_store != nullptr && m_store->valueName() != nullptr) {
            state.value = m_stored.raw ? StoredValue::kPresent : StoredValue::kAbsent;
            state.valueBytes = m_stored.raw.value_or(std::string());
        }
        return state;
    }

    Status restore(const EntryState& earlier) override {
        // Nothing is written to another file than the one recorded.
        if (!earlier.sameFile(state()))
            return Failure{ESTALE, kReasonReplaced};
        if (!isLink(m_facts.kind)) {
            // Only the write bits come from the record: a run changes no
            // other, and a record is no reason to set setuid or exec bits.
            constexpr mode_t kAllWrite = S_IWUSR | S_IWGRP | S_IWOTH;
            const mode_t target = (m_st.st_mode & 07777 & ~kAllWrite) | (earlier.mode & kAllWrite);
            const EntryHandle handle{m_fd.get(), m_pathOnly};
            if (earlier.value != StoredValue::kNotKept && m_store->valueName() != nullptr) {
                std::optional<std::string> value;
                if (earlier.value == StoredValue::kPresent)
                    value = earlier.valueBytes;
                // Only a value this program could have read, holding the
                // flags the record says: a damaged or forged record writes nothing.
                const std::optional<AttributeWord> bits = value ? m_store->bitsOf(*value) : AttributeWord{0};
                if (!bits ||
                    shownFlags(*bits, (m_st.st_mode & ~mode_t{07777}) | target, m_dotName) != earlier.flags)
                    return Failure{kUnknownValueCode, kReasonUnknownValue};
                const EntryRef entry{*m_fs.m_calls, -1, nullptr, handle, m_st};
                mode_t mode = m_st.st_mode;
                auto restored = m_store->restore(entry, m_stored, value, target, mode);
                m_st.st_mode = mode;
                if (restored)
                    m_stored = std::move(restored).value();
                m_facts.attributes = (m_facts.attributes & ~attr::kChangeable) |
                                     shownFlags(m_stored.bits, m_st.st_mode, m_dotName);
                if (!restored)
                    return restored.failure();
            } else {
                // A record without the value (the file system's own flags, or
                // an older journal): the flags, which set the write bits as
                // read-only wants them, then the write bits as they were.
                if (const Status flags = writeAttributes(earlier.flags); !flags)
                    return flags;
                if ((m_st.st_mode & 07777) != target) {
                    if (const int error = m_fs.m_calls->changeMode(handle, target))
                        return failureFromErrno(error);
                    m_st.st_mode = (m_st.st_mode & ~mode_t{07777}) | target;
                }
            }
        }
        if (m_st.st_mtim.tv_sec != earlier.seconds ||
            static_cast<std::uint32_t>(m_st.st_mtim.tv_nsec) != earlier.nanoseconds) {
            const struct timespec when {
                static_cast<std::time_t>(earlier.seconds), static_cast<long>(earlier.nanoseconds)
            };
            if (const Status set = setLastWrite(when); !set)
                return set;
        }
        m_facts.lastWrite = FileTime{std::chrono::seconds{earlier.seconds}};
        return {};
    }

private:
    Status setLastWrite(const struct timespec& when) {
        if (const int error = m_fs.m_calls->setLastWriteTime(EntryHandle{m_fd.get(), m_pathOnly}, when))
            return failureFromErrno(error);
        m_st.st_mtim = when;
        return {};
    }

    PosixFileSystem& m_fs;
    UniqueFd m_fd;
    bool m_pathOnly;
    struct stat m_st;
    const AttributeStore* m_store;  // nullptr for a link
    Stored m_stored;
    EntryFacts m_facts;
    bool m_dotName;
};

// ---- A pass ---------------------------------------------------------------------

class PosixPass : public FileSystemPass {
public:
    PosixPass(PosixFileSystem& fs, const FolderTable& folders) : m_fs(fs), m_folders(folders) {}

    Result<EntryKind> kindOf(FolderId folder, NameView name) override {
        auto at = locate(folder, name);
        if (!at)
            return at.failure();
        struct stat st {};
        if (::fstatat(at.value(), m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return lastFailure();
        return kindOfEntry(st, at.value(), m_name.c_str()).kind;
    }

    Result<EntryFacts> readFacts(FolderId folder, NameView name, EntryKind expected) override {
        auto at = locate(folder, name);
        if (!at)
            return at.failure();
        const int folderFd = at.value();
        struct stat st {};
        if (::fstatat(folderFd, m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return lastFailure();
        auto found = factsBeyondTheStore(st, folderFd, expected);
        if (!found || isLink(found.value().kind))
            return found;
        EntryFacts facts = found.value();

        const EntryRef entry{*m_fs.m_calls, folderFd, m_name.c_str(), EntryHandle{}, st};
        auto store = storeFor(entry);
        if (!store)
            return store.failure();
        const auto stored = store.value()->read(entry);
        if (!stored)
            return stored.failure();
        facts.attributes |= shownFlags(stored.value().bits, st.st_mode, false);
        return facts;
    }

    Result<std::vector<DirEntry>> listFolder(FolderId folder) override {
        auto handle = folderFd(folder);
        if (!handle)
            return handle.failure();
        const int fd = ::openat(handle.value(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return lastFailure();
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            const Failure failure = lastFailure();
            ::close(fd);
            return failure;
        }
        std::vector<DirEntry> entries;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry)
                break;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            DirEntry out;
            out.name = PathString(name);
            struct stat st {};
            switch (entry->d_type) {
                case DT_DIR:
                    out.kind = EntryKind::kFolder;
                    break;
                case DT_LNK:
                    st.st_mode = S_IFLNK;
                    out.kind = kindOfEntry(st, fd, entry->d_name).kind;
                    break;
                case DT_UNKNOWN:
                    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                        out.kind = kindOfEntry(st, fd, entry->d_name).kind;
                    break;
                default:
                    break;
            }
            entries.push_back(std::move(out));
        }
        const int error = errno;
        ::closedir(dir);  // closes fd as well
        if (error != 0)
            return failureFromErrno(error);
        return entries;
    }

    Result<std::unique_ptr<OpenEntry>> open(FolderId folder, NameView name, EntryKind expected) override {
        auto at = locate(folder, name);
        if (!at)
            return at.failure();
        const int folderFd = at.value();
        // An O_PATH handle first: it opens nothing, so a FIFO's writer is not
        // woken and no device driver sees an open.
        UniqueFd fd(::openat(folderFd, m_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!fd.valid() || ::fstatat(fd.get(), "", &st, AT_EMPTY_PATH) != 0)
            return lastFailure();
        auto found = factsBeyondTheStore(st, folderFd, expected);
        if (!found)
            return found.failure();
        // Then, for files and folders only, a handle for reading of the very
        // same entry: the f* calls on it cost a third of the way through
        // /proc/self/fd that an O_PATH handle needs. Never for writing. Not on
        // a share: there opening and closing a file are round trips (and an
        // open file on the server) that an O_PATH handle never makes.
        bool pathOnly = true;
        if ((S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) &&
            !g_pathHandlesOnly.load(std::memory_order_relaxed) && !remote(folder)) {
            const int reading = m_fs.m_calls->reopenForReading(fd.get());
            if (reading >= 0) {
                fd.reset(reading);
                pathOnly = false;
            }
        }
        EntryFacts facts = found.value();
        const bool dotName = isDotName(m_name);
        const AttributeStore* store = nullptr;
        Stored stored;
        if (!isLink(facts.kind)) {
            const EntryRef entry{*m_fs.m_calls, -1, nullptr, EntryHandle{fd.get(), pathOnly}, st};
            auto where = storeFor(entry);
            if (!where)
                return where.failure();
            store = where.value();
            auto read = store->read(entry);
            if (!read)
                return read.failure();
            stored = std::move(read).value();
            facts.attributes |= shownFlags(stored.bits, st.st_mode, false);
        }
        return std::unique_ptr<OpenEntry>(std::make_unique<PosixOpenEntry>(
            m_fs, std::move(fd), pathOnly, st, store, std::move(stored), facts, dotName));
    }

    bool remote(FolderId folder) override {
        // Asked per entry: once per folder and pass is enough.
        if (const auto known = m_remote.find(folder); known != m_remote.end())
            return known->second;
        auto handle = folderFd(folder);
        struct statfs info {};
        if (!handle || ::fstatfs(handle.value(), &info) != 0)
            return false;
        return m_remote[folder] = isShare(info);
    }

private:
    static bool isShare(const struct statfs& info) {
        switch (static_cast<std::uint32_t>(info.f_type)) {
            case kNfsMagic:
            case kSmbMagic:
            case kCifsMagic:
            case kSmb2Magic:
            case kFuseMagic:
            case kNinePMagic:
            case kCephMagic:
            case kAfsMagic:
                return true;
            default:
                return false;
        }
    }

    struct EntryKindSeen {
        EntryKind kind;
        bool targetAnswered = true;  // false: a link whose target did not answer in time
    };
    // What `st` is. A link is asked what it leads to, for the folder bit
    // alone, on a worker with a time limit: the target may lie behind an
    // automount point or on a share that does not answer. Never mounts it,
    // never reads it; a target that does not answer makes it a plain link.
    EntryKindSeen kindOfEntry(const struct stat& st, int folderFd, const char* name) const {
        if (S_ISDIR(st.st_mode))
            return {EntryKind::kFolder};
        if (!S_ISLNK(st.st_mode))
            return {EntryKind::kFile};
        const PosixFileSystem::Options& options = m_fs.m_options;
        switch (linkTarget(options.linkTargetLookup, folderFd, name, options.linkTargetLimit)) {
            case LinkTarget::kFolder:
                return {EntryKind::kLinkToFolder};
            case LinkTarget::kOther:
                return {EntryKind::kLink};
            case LinkTarget::kNoAnswer:
                break;
        }
        return {EntryKind::kLink, false};
    }

    // What the entry `st` (m_name in folderFd) shows besides its stored
    // flags: its kind (checked against `expected`), its time, and the bits
    // that come from its name and its type. A link's facts end here.
    Result<EntryFacts> factsBeyondTheStore(const struct stat& st, int folderFd, EntryKind expected) {
        EntryFacts facts;
        const EntryKindSeen seen = kindOfEntry(st, folderFd, m_name.c_str());
        if (!seen.targetAnswered)
            return Failure{ETIMEDOUT, kReasonLinkTargetNoAnswer};
        facts.kind = seen.kind;
        if (const Status kind = checkKind(facts.kind, expected); !kind)
            return kind.failure();
        facts.lastWrite = FileTime{std::chrono::seconds{st.st_mtim.tv_sec}};
        facts.attributes = isDotName(m_name) ? attr::kHidden : 0;
        if (isLink(facts.kind)) {
            // A link is an entry of its own; what it leads to only decides the folder bit.
            facts.attributes |= attr::kReparsePoint;
            if (facts.kind == EntryKind::kLinkToFolder)
                facts.attributes |= attr::kDirectory;
        } else if (facts.kind == EntryKind::kFolder) {
            facts.attributes |= attr::kDirectory;
        }
        return facts;
    }

    // The handle of `folder` and `name` as a C string in m_name.
    Result<int> locate(FolderId folder, NameView name) {
        if (!isPlainName(name))
            return failureFromErrno(EINVAL);
        m_name.assign(name);
        return folderFd(folder);
    }

    // The store of the entry's file system: asked through the entry itself,
    // since a folder may be where another file system is mounted.
    Result<const AttributeStore*> storeFor(const EntryRef& entry) {
        if (entry.handle.fd >= 0)
            return m_fs.storeFor(entry.st.st_dev, entry.handle);
        if (const AttributeStore* known = m_fs.knownStore(entry.st.st_dev))
            return known;
        UniqueFd fd(::openat(entry.folderFd, entry.name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid())
            return lastFailure();
        return m_fs.storeFor(entry.st.st_dev, EntryHandle{fd.get(), true});
    }

    // The folder's handle: from the cache, or opened down from the nearest
    // folder above it that is cached, or from its anchor.
    Result<int> folderFd(FolderId folder) {
        if (folder >= m_folders.size())
            return failureFromErrno(ENOENT);
        if (const auto it = m_held.find(folder); it != m_held.end()) {
            m_recent.splice(m_recent.begin(), m_recent, it->second.place);
            return it->second.fd.get();
        }
        std::vector<FolderId> down{folder};  // folders to open, deepest first
        FolderId top = m_folders.parent(folder);
        while (top != kNoFolder && !m_held.contains(top)) {
            down.push_back(top);
            top = m_folders.parent(top);
        }
        UniqueFd current;
        int currentFd = -1;
        if (top == kNoFolder) {
            const FolderId anchor = down.back();
            down.pop_back();
            current.reset(openAnchor(m_folders.name(anchor)));
            if (!current.valid())
                return lastFailure();
            if (const Status same = checkIdentity(anchor, current.get()); !same)
                return same.failure();
            currentFd = current.get();
            if (down.empty())
                return hold(anchor, std::move(current));
            hold(anchor, std::move(current));
        } else {
            currentFd = m_held.at(top).fd.get();
            m_recent.splice(m_recent.begin(), m_recent, m_held.at(top).place);
        }
        while (!down.empty()) {
            const FolderId next = down.back();
            down.pop_back();
            const std::string name(m_folders.name(next));
            UniqueFd fd(::openat(currentFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!fd.valid()) {
                const int error = errno;
                // O_NOFOLLOW with O_DIRECTORY answers a link with ENOTDIR: say what it is.
                struct stat st {};
                if (error == ENOTDIR && ::fstatat(currentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(st.st_mode))
                    return Failure{ELOOP, kReasonLinkOnTheWay};
                return failureFromErrno(error);
            }
            if (const Status same = checkIdentity(next, fd.get()); !same)
                return same.failure();
            currentFd = hold(next, std::move(fd));
        }
        return currentFd;
    }

    // A folder must be the one the table first saw there, in this pass or
    // any before it: an anchor or a folder swapped since is refused.
    Status checkIdentity(FolderId folder, int fd) {
        struct stat st {};
        if (::fstatat(fd, "", &st, AT_EMPTY_PATH) != 0)
            return lastFailure();
        const FolderIdentity seen{static_cast<std::uint64_t>(st.st_dev),
                                  static_cast<std::uint64_t>(st.st_ino)};
        if (!m_folders.confirmIdentity(folder, seen))
            return Failure{ESTALE, kReasonReplaced};
        return {};
    }

    // Keeps `fd` as the handle of `folder`, closing the least recently used
    // one beyond the limit; returns the descriptor.
    int hold(FolderId folder, UniqueFd fd) {
        const int raw = fd.get();
        m_recent.push_front(folder);
        m_held.emplace(folder, Held{std::move(fd), m_recent.begin()});
        while (m_held.size() > std::max<std::size_t>(m_fs.m_options.folderHandles, 1)) {
            m_held.erase(m_recent.back());
            m_recent.pop_back();
        }
        return raw;
    }

    struct Held {
        UniqueFd fd;
        std::list<FolderId>::iterator place;
    };

    PosixFileSystem& m_fs;
    const FolderTable& m_folders;
    std::unordered_map<FolderId, Held> m_held;
    std::list<FolderId> m_recent;                 // most recently used first
    std::unordered_map<FolderId, bool> m_remote;  // whether a folder is on a share
    std::string m_name;                           // the current entry's name, NUL-terminated
};

// ---- The file system ---------------------------------------------------------------

PosixFileSystem::PosixFileSystem() : PosixFileSystem(std::make_unique<EntryCalls>()) {}

PosixFileSystem::PosixFileSystem(std::unique_ptr<EntryCalls> calls)
    : PosixFileSystem(std::move(calls), Options{}) {}

PosixFileSystem::PosixFileSystem(std::unique_ptr<EntryCalls> calls, Options options)
    : m_calls(std::move(calls)), m_options(options) {
    // A run holds a batch of entries open ahead; the soft limit on open
    // descriptors (often 1024) is raised toward the hard one, as is usual for
    // programs that need many.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, 65536);
        if (limit.rlim_cur < wanted) {
            rlimit raised = limit;
            raised.rlim_cur = wanted;
            if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
                limit = raised;
        }
        // What the window, the libraries and the passes' folders need stays free.
        const rlim_t reserved = static_cast<rlim_t>(2 * m_options.folderHandles + 256);
        m_openEntryLimit =
            limit.rlim_cur > reserved + 16 ? static_cast<std::size_t>(limit.rlim_cur - reserved) : 16;
    } else {
        m_openEntryLimit = 16;
    }
}

PosixFileSystem::~PosixFileSystem() = default;

void PosixFileSystem::usePathHandlesOnly() {
    g_pathHandlesOnly.store(true);
}

std::unique_ptr<FileSystemPass> PosixFileSystem::beginPass(const FolderTable& folders) {
    return std::make_unique<PosixPass>(*this, folders);
}

Result<AttributeStore::Kind> PosixFileSystem::storeOfFileSystem(int fd, bool hasNtfsAttrib) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return lastFailure();
    switch (static_cast<std::uint32_t>(info.f_type)) {
        case kMsdosMagic:
        case kExfatMagic:
            return AttributeStore::Kind::kFat;
        case kNtfsMagic:
            return AttributeStore::Kind::kNtfs;
        case kCifsMagic:
        case kSmb2Magic:
            return AttributeStore::Kind::kCifs;
        case kFuseMagic:
            // ntfs-3g is one FUSE file system among many; only it knows this name.
            return hasNtfsAttrib ? AttributeStore::Kind::kNtfs : AttributeStore::Kind::kDosAttrib;
        default:
            return AttributeStore::Kind::kDosAttrib;
    }
}

Result<const AttributeStore*> PosixFileSystem::storeFor(dev_t device, EntryHandle entry) {
    // A device keeps its file system while mounted; asking once a second spares
    // a statfs per entry on long lists and still sees a medium changed under the path.
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard lock(m_cacheMutex);
        if (m_storeCache && m_storeCache->device == device &&
            now - m_storeCache->asked < std::chrono::seconds(1))
            return &attributeStore(m_storeCache->store);
    }
    const bool ntfsAttrib = m_calls->getXattr(entry, kNtfsAttribName, nullptr, 0) >= 0;
    const auto store = storeOfFileSystem(entry.fd, ntfsAttrib);
    if (!store)
        return store.failure();
    const std::lock_guard lock(m_cacheMutex);
    m_storeCache = StoreCache{device, store.value(), now};
    return &attributeStore(store.value());
}

const AttributeStore* PosixFileSystem::knownStore(dev_t device) {
    const std::lock_guard lock(m_cacheMutex);
    if (m_storeCache && m_storeCache->device == device &&
        std::chrono::steady_clock::now() - m_storeCache->asked < std::chrono::seconds(1))
        return &attributeStore(m_storeCache->store);
    return nullptr;
}

std::optional<FileTime> PosixFileSystem::utcFor(const LocalDateTime& local) {
    // A run writes one date to many files: converted once a second, not per file.
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(m_cacheMutex);
    if (!m_timeCache || !(m_timeCache->local == local) || now - m_timeCache->asked >= std::chrono::seconds(1))
        m_timeCache = TimeCache{local, localToUtc(local), now};
    return m_timeCache->utc;
}

std::optional<FileTime> PosixFileSystem::localToUtc(const LocalDateTime& local) {
    using namespace std::chrono;
    const year_month_day date{year{local.year}, month{static_cast<unsigned>(local.month)},
                              day{static_cast<unsigned>(local.day)}};
    if (local.month < 1 || local.day < 1 || !date.ok() || local.hour < 0 || local.hour > 23 ||
        local.minute < 0 || local.minute > 59 || local.second < 0 || local.second > 59)
        return std::nullopt;

    // The fields read as if they were UTC; the true instant is this minus the
    // offset in force then.
    const std::int64_t naive = sys_days{date}.time_since_epoch().count() * std::int64_t{86400} +
                               local.hour * 3600 + local.minute * 60 + local.second;
    ::tzset();

    // Offsets in force near the date (time zones change at most once in a day
    // or so). An offset fits if the instant it gives has that very offset;
    // in a repeated hour two fit and the earlier is the first occurrence.
    std::optional<std::int64_t> best;
    for (const std::int64_t probe : {naive - 86400, naive, naive + 86400}) {
        const auto offset = utcOffsetAt(static_cast<std::time_t>(probe));
        if (!offset)
            continue;
        const std::int64_t candidate = naive - *offset;
        const auto check = utcOffsetAt(static_cast<std::time_t>(candidate));
        if (check && *check == *offset && (!best || candidate < *best))
            best = candidate;
    }
    if (!best) {
        // No offset fits: the time lies in a spring-forward gap. With the
        // offset from before the gap it lands as far past the gap as it was into it.
        const auto before = utcOffsetAt(static_cast<std::time_t>(naive - 86400));
        if (!before)
            return std::nullopt;
        best = naive - *before;
    }
    return FileTime{seconds{*best}};
}

}  // namespace tolvane::platform::posix

namespace tolvane::platform {

std::unique_ptr<FileSystem> makeNativeFileSystem() {
    return std::make_unique<posix::PosixFileSystem>();
}

}  // namespace tolvane::platform
