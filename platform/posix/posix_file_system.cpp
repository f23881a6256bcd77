#include "platform/posix/posix_file_system.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/posix/dos_attrib.h"
#include "platform/posix/posix_errors.h"

namespace tolvane::platform::posix {

namespace {

constexpr const char* kDosAttribName = "user.DOSATTRIB";
constexpr const char* kNtfsAttribName = "system.ntfs_attrib_be";
constexpr const char* kCifsAttribName = "user.cifs.dosattrib";

// statfs magic numbers (linux/magic.h; exFAT and SMB2 are missing in older headers).
constexpr std::uint32_t kMsdosMagic = 0x4d44;
constexpr std::uint32_t kExfatMagic = 0x2011bab0;
constexpr std::uint32_t kNtfsMagic = 0x5346544e;
constexpr std::uint32_t kFuseMagic = 0x65735546;
constexpr std::uint32_t kCifsMagic = 0xff534d42;
constexpr std::uint32_t kSmb2Magic = 0xfe534d42;

constexpr mode_t kAllWrite = S_IWUSR | S_IWGRP | S_IWOTH;

Failure lastFailure() {
    return failureFromErrno(errno);
}

// The last name of the path, trailing slashes ignored.
std::string_view lastName(const Path& path) {
    std::string_view s = path.native();
    while (s.size() > 1 && s.back() == '/')
        s.remove_suffix(1);
    const auto slash = s.rfind('/');
    return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

// Samba and Wine both report names beginning with a dot as hidden.
bool isDotName(const Path& path) {
    const std::string_view name = lastName(path);
    return !name.empty() && name.front() == '.' && name != "." && name != "..";
}

// Read-only taken from the mode: a file nobody may write to.
bool modeSaysReadOnly(const struct stat& st) {
    return !S_ISDIR(st.st_mode) && (st.st_mode & kAllWrite) == 0;
}

// The xattr's value; nullopt when the path has none or the file system keeps none.
Result<std::optional<std::string>> getXattr(const Path& path, const char* name) {
    // The flags' values are small: one call answers nearly always.
    char buffer[256];
    const ssize_t quick = ::lgetxattr(path.c_str(), name, buffer, sizeof buffer);
    if (quick >= 0)
        return std::optional<std::string>(std::string(buffer, static_cast<std::size_t>(quick)));
    for (int attempt = 0; errno == ERANGE && attempt < 4; ++attempt) {
        const ssize_t size = ::lgetxattr(path.c_str(), name, nullptr, 0);
        if (size < 0)
            break;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::lgetxattr(path.c_str(), name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return std::optional<std::string>(std::move(value));
        }
        if (errno != ERANGE)  // ERANGE: the value grew in between; ask again
            break;
    }
    if (errno == ENODATA || errno == EOPNOTSUPP || errno == ENOTSUP)
        return std::optional<std::string>();
    return lastFailure();
}

// Opens a FAT entry for its attribute ioctls without following a link or
// blocking on a special file.
int openForIoctl(const Path& path) {
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

std::string bigEndian32(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    return out;
}

std::uint32_t fromBigEndian32(std::string_view s) {
    std::uint32_t v = 0;
    for (char c : s)
        v = (v << 8) | static_cast<unsigned char>(c);
    return v;
}

std::string hostEndian32(std::uint32_t v) {
    std::string out(sizeof v, '\0');
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}

std::optional<long> utcOffsetAt(std::time_t t) {
    std::tm out{};
    if (!::localtime_r(&t, &out))
        return std::nullopt;
    return out.tm_gmtoff;
}

}  // namespace

// ---- Calls -----------------------------------------------------------------

int PosixFileSystem::Calls::setXattr(const Path& path, const char* name, const std::string& value) {
    return ::lsetxattr(path.c_str(), name, value.data(), value.size(), 0) == 0 ? 0 : errno;
}

int PosixFileSystem::Calls::removeXattr(const Path& path, const char* name) {
    return ::lremovexattr(path.c_str(), name) == 0 ? 0 : errno;
}

int PosixFileSystem::Calls::changeMode(const Path& path, mode_t mode) {
    return ::chmod(path.c_str(), mode) == 0 ? 0 : errno;
}

int PosixFileSystem::Calls::setFatAttributes(int fd, std::uint32_t attributes) {
    return ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attributes) == 0 ? 0 : errno;
}

// ---- Stores ----------------------------------------------------------------

// The flags as a store holds them. For user.DOSATTRIB also the raw value,
// needed to put it back on undo and to keep the create time.
struct PosixFileSystem::Stored {
    AttributeWord bits = 0;
    std::optional<std::string> raw;
    std::optional<std::uint64_t> createTime;
};

PosixFileSystem::PosixFileSystem() : PosixFileSystem(std::make_unique<Calls>()) {}

PosixFileSystem::PosixFileSystem(std::unique_ptr<Calls> calls) : m_calls(std::move(calls)) {}

Result<PosixFileSystem::Store> PosixFileSystem::storeOf(const Path& path) {
    struct statfs info {};
    if (::statfs(path.c_str(), &info) != 0)
        return lastFailure();
    switch (static_cast<std::uint32_t>(info.f_type)) {
        case kMsdosMagic:
        case kExfatMagic:
            return Store::kFat;
        case kNtfsMagic:
            return Store::kNtfs;
        case kCifsMagic:
        case kSmb2Magic:
            return Store::kCifs;
        case kFuseMagic:
            // ntfs-3g is one FUSE file system among many; only it knows this name.
            if (::lgetxattr(path.c_str(), kNtfsAttribName, nullptr, 0) >= 0)
                return Store::kNtfs;
            return Store::kDosAttrib;
        default:
            return Store::kDosAttrib;
    }
}

Result<PosixFileSystem::Stored> PosixFileSystem::readStored(const Path& path, Store store,
                                                            bool isFolder) const {
    Stored stored;
    switch (store) {
        case Store::kDosAttrib: {
            auto raw = getXattr(path, kDosAttribName);
            if (!raw)
                return raw.failure();
            stored.raw = std::move(raw).value();
            // An unreadable value counts as no flags; a write replaces it.
            if (stored.raw) {
                if (const auto info = parseDosAttrib(*stored.raw)) {
                    stored.bits = info->attributes;
                    stored.createTime = info->createTime;
                }
            }
            return stored;
        }
        case Store::kNtfs:
        case Store::kCifs: {
            const bool ntfs = store == Store::kNtfs;
            auto raw = getXattr(path, ntfs ? kNtfsAttribName : kCifsAttribName);
            if (!raw)
                return raw.failure();
            const auto& value = raw.value();
            if (!value)
                return stored;
            if (value->size() != 4)
                return Failure{EIO, failureFromErrno(EIO).reason};
            if (ntfs) {
                stored.bits = fromBigEndian32(*value);
            } else {
                std::uint32_t v = 0;
                std::memcpy(&v, value->data(), sizeof v);
                stored.bits = v;
            }
            return stored;
        }
        case Store::kFat: {
            const int fd = openForIoctl(path);
            if (fd < 0)
                return lastFailure();
            std::uint32_t bits = 0;
            const int rc = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &bits);
            const int error = errno;
            ::close(fd);
            // The root folder of a FAT volume has no attributes to give.
            if (rc != 0 && !(error == EINVAL && isFolder))
                return failureFromErrno(error);
            stored.bits = rc == 0 ? bits : 0;
            return stored;
        }
    }
    return stored;
}

// ---- Attributes ------------------------------------------------------------

Result<PosixFileSystem::Store> PosixFileSystem::storeFor(const Path& path, const struct stat& st) {
    // A device keeps its file system while mounted; asking once a second spares
    // a statfs per entry on long lists and still sees a medium changed under the path.
    const auto now = std::chrono::steady_clock::now();
    if (m_storeCache && m_storeCache->device == st.st_dev &&
        now - m_storeCache->asked < std::chrono::seconds(1))
        return m_storeCache->store;
    const auto store = storeOf(path);
    if (store)
        m_storeCache = StoreCache{st.st_dev, store.value(), now};
    return store;
}

Result<AttributeWord> PosixFileSystem::readAttributes(const Path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return lastFailure();
    return attributesOf(path, st);
}

Result<EntryFacts> PosixFileSystem::readFacts(const Path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return lastFailure();
    const auto word = attributesOf(path, st);
    if (!word)
        return word.failure();
    return EntryFacts{word.value(), FileTime{std::chrono::seconds{st.st_mtim.tv_sec}}};
}

Result<AttributeWord> PosixFileSystem::attributesOf(const Path& path, const struct stat& st) {
    AttributeWord word = isDotName(path) ? attr::kHidden : 0;
    if (S_ISLNK(st.st_mode)) {
        // A link is an entry of its own; what it leads to only decides the folder bit.
        struct stat target {};
        word |= attr::kReparsePoint;
        if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
            word |= attr::kDirectory;
        return word;
    }
    const bool folder = S_ISDIR(st.st_mode);
    if (folder)
        word |= attr::kDirectory;
    if (modeSaysReadOnly(st))
        word |= attr::kReadOnly;

    const auto store = storeFor(path, st);
    if (!store)
        return store.failure();
    const auto stored = readStored(path, store.value(), folder);
    if (!stored)
        return stored.failure();
    return word | (stored.value().bits & attr::kChangeable);
}

Status PosixFileSystem::writeAttributes(const Path& path, AttributeWord word) {
    const AttributeWord target = word & attr::kChangeable;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return lastFailure();

    const bool link = S_ISLNK(st.st_mode);
    const auto store = link ? Result<Store>(Store::kDosAttrib) : storeFor(path, st);
    if (!store)
        return store.failure();

    // Links are never followed, and user.* xattrs exist only on files and
    // folders. (ntfs-3g shows some flagged files as pipes; its store holds them.)
    if (link || (store.value() == Store::kDosAttrib && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
        const auto current = readAttributes(path);
        if (!current)
            return current.failure();
        if ((current.value() & attr::kChangeable) == target)
            return {};
        return Failure{EPERM, link ? kReasonLinkAttributes : kReasonCannotStore};
    }
    if (isDotName(path) && !(target & attr::kHidden))
        return Failure{EINVAL, kReasonDotNameHidden};

    if (store.value() == Store::kDosAttrib)
        return writeDosAttrib(path, st, target);
    return writeWordStore(path, store.value(), S_ISDIR(st.st_mode), target);
}

Status PosixFileSystem::writeDosAttrib(const Path& path, const struct stat& st, AttributeWord target) {
    const bool folder = S_ISDIR(st.st_mode);
    const auto storedResult = readStored(path, Store::kDosAttrib, folder);
    if (!storedResult)
        return storedResult.failure();
    const Stored& stored = storedResult.value();

    const AttributeWord storedBits = stored.bits & attr::kChangeable;
    const AttributeWord current =
        storedBits | (modeSaysReadOnly(st) ? attr::kReadOnly : 0) | (isDotName(path) ? attr::kHidden : 0);
    if (current == target)
        return {};

    // Read-only of a file shows in its mode too, for programs that know only the mode.
    const mode_t original = st.st_mode & 07777;
    mode_t finalMode = original;
    if (!folder) {
        if (target & attr::kReadOnly)
            finalMode = original & ~kAllWrite;
        else if ((original & kAllWrite) == 0)
            finalMode = original | S_IWUSR;
    }
    const bool needXattr = storedBits != target;

    mode_t mode = original;
    bool xattrChanged = false;
    // Best effort: the failure that made us undo is the one the user sees.
    auto undo = [&] {
        if (xattrChanged) {
            if (stored.raw)
                m_calls->setXattr(path, kDosAttribName, *stored.raw);
            else
                m_calls->removeXattr(path, kDosAttribName);
        }
        if (mode != original)
            m_calls->changeMode(path, original);
    };

    // The owner of a write-protected entry may change its xattrs only after
    // making it writable again.
    if (needXattr && !(original & S_IWUSR)) {
        if (const int error = m_calls->changeMode(path, original | S_IWUSR))
            return failureFromErrno(error);
        mode = original | S_IWUSR;
    }
    if (needXattr) {
        // Keep flags of the stored word that this program does not change.
        const AttributeWord attrib = (stored.bits & ~(attr::kChangeable | attr::kDirectory)) | target |
                                     (folder ? attr::kDirectory : 0);
        int error = 0;
        if ((attrib & ~attr::kDirectory) == 0 && !stored.createTime) {
            error = stored.raw ? m_calls->removeXattr(path, kDosAttribName) : 0;
            if (error == ENODATA)
                error = 0;
        } else {
            error = m_calls->setXattr(path, kDosAttribName, encodeDosAttribV3({attrib, stored.createTime}));
        }
        if (error) {
            undo();
            return failureFromErrno(error);
        }
        xattrChanged = true;
    }
    if (finalMode != mode) {
        if (const int error = m_calls->changeMode(path, finalMode)) {
            undo();
            return failureFromErrno(error);
        }
        mode = finalMode;
    }
    // The mode is the one just set; what the file system may have dropped is the xattr.
    const auto again = readStored(path, Store::kDosAttrib, folder);
    Status readBack;
    if (!again) {
        readBack = again.failure();
    } else {
        const AttributeWord storedNow = again.value().bits & attr::kChangeable;
        const AttributeWord shown = storedNow |
                                    (!folder && (finalMode & kAllWrite) == 0 ? attr::kReadOnly : 0) |
                                    (isDotName(path) ? attr::kHidden : 0);
        if (shown != target)
            readBack = Failure{EOPNOTSUPP, kReasonCannotStore};
    }
    if (!readBack)
        undo();
    return readBack;
}

Status PosixFileSystem::writeWordStore(const Path& path, Store store, bool isFolder, AttributeWord target) {
    const auto storedResult = readStored(path, store, isFolder);
    if (!storedResult)
        return storedResult.failure();
    const AttributeWord old = storedResult.value().bits;
    const auto current = readAttributes(path);
    if (!current)
        return current.failure();
    if ((current.value() & attr::kChangeable) == target)
        return {};

    auto writeWord = [&](AttributeWord bits) -> int {
        switch (store) {
            case Store::kNtfs:
                return m_calls->setXattr(path, kNtfsAttribName, bigEndian32(bits));
            case Store::kCifs:
                // cifs takes 0 as "leave unchanged"; NORMAL is how no flag at all is said.
                bits &= ~attr::kNormal;
                return m_calls->setXattr(path, kCifsAttribName, hostEndian32(bits ? bits : attr::kNormal));
            case Store::kFat: {
                const int fd = openForIoctl(path);
                if (fd < 0)
                    return errno;
                const int error = m_calls->setFatAttributes(fd, bits);
                ::close(fd);
                return error;
            }
            case Store::kDosAttrib:
                break;
        }
        return EINVAL;
    };

    if (const int error = writeWord((old & ~attr::kChangeable) | target))
        return failureFromErrno(error);
    const Status readBack = checkReadBack(path, target);
    if (!readBack)
        writeWord(old);
    return readBack;
}

Status PosixFileSystem::checkReadBack(const Path& path, AttributeWord target) {
    const auto word = readAttributes(path);
    if (!word)
        return word.failure();
    if ((word.value() & attr::kChangeable) != target)
        return Failure{EOPNOTSUPP, kReasonCannotStore};
    return {};
}

// ---- Times -----------------------------------------------------------------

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

Result<FileTime> PosixFileSystem::readLastWriteTime(const Path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return lastFailure();
    return FileTime{std::chrono::seconds{st.st_mtim.tv_sec}};
}

Status PosixFileSystem::writeLastWriteTime(const Path& path, const LocalDateTime& local) {
    // A run writes one date to many files: converted once a second, not per file.
    const auto now = std::chrono::steady_clock::now();
    if (!m_timeCache || !(m_timeCache->local == local) || now - m_timeCache->asked >= std::chrono::seconds(1))
        m_timeCache = TimeCache{local, localToUtc(local), now};
    const std::optional<FileTime> utc = m_timeCache->utc;
    if (!utc)
        return Failure{EINVAL, kReasonInvalidDate};
    // Only the owner (or root) may set an explicit time; write permission is not needed.
    const struct timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<std::time_t>(utc->time_since_epoch().count()), 0},
    };
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return lastFailure();
    return {};
}

// ---- Listing ---------------------------------------------------------------

Result<std::vector<DirEntry>> PosixFileSystem::listFolder(const Path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A link to a folder is refused as "not a folder"; say why.
        struct stat st {};
        if (error == ENOTDIR && ::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return failureFromErrno(ELOOP);
        return failureFromErrno(error);
    }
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
        out.name = Path(std::string(name));
        unsigned char type = entry->d_type;
        struct stat st {};
        if (type == DT_UNKNOWN && ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        if (type == DT_LNK) {
            out.isLink = true;
            out.isFolder = ::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        } else {
            out.isFolder = type == DT_DIR;
        }
        entries.push_back(std::move(out));
    }
    const int error = errno;
    ::closedir(dir);  // closes fd as well
    if (error != 0)
        return failureFromErrno(error);
    return entries;
}

}  // namespace tolvane::platform::posix

namespace tolvane::platform {

std::unique_ptr<FileSystem> makeNativeFileSystem() {
    return std::make_unique<posix::PosixFileSystem>();
}

}  // namespace tolvane::platform
