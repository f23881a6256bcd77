#include "platform/windows/windows_file_system.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
#include <windows.h>
#include <winternl.h>

#include "platform/windows/unique_handle.h"
#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_paths.h"
#include "platform/windows/windows_time.h"

namespace tolvane::platform::windows {

namespace {

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What a pass needs of a folder: its listing, and its handle as the root of
// the names opened inside it.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// Attribute access alone never conflicts with another program's sharing
// mode, and needs no write access to the data (a read-only file keeps its flag).
constexpr ACCESS_MASK kReadAccess = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ACCESS_MASK kChangeAccess = FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;

// The flags SetFileInformationByHandle takes besides the four; others in the
// word it read (folder, compressed, reparse point, ...) are the system's to keep.
constexpr AttributeWord kKeptSettable =
    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The longest name a UNICODE_STRING holds, and the longest path in bytes.
constexpr std::size_t kMaxNameUnits = 0x7FFF;
constexpr std::size_t kMaxPathBytes = 0x10000;

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// One name inside a folder: anything else would be a way through other
// folders, or a stream of the entry rather than the entry.
bool isPlainName(NameView name) {
    if (name.empty() || name == L"." || name == L"..")
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](wchar_t c) { return c == L'\0' || c == L':' || isSeparator(c); });
}

Failure failureFromStatus(NTSTATUS status) {
    return failureFromWin32(::RtlNtStatusToDosError(status));
}

EntryKind kindOfAttributes(DWORD attributes) {
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return folder ? EntryKind::kLinkToFolder : EntryKind::kLink;
    return folder ? EntryKind::kFolder : EntryKind::kFile;
}

// The entry must still be what it was when it was listed.
Status checkKind(EntryKind now, EntryKind expected) {
    if (isLink(now) == isLink(expected) && (now == EntryKind::kFolder) == (expected == EntryKind::kFolder))
        return {};
    if (isLink(now))
        return failureFromWin32(kErrorReparsePointEncountered);
    return failureFromWin32(ERROR_FILE_INVALID);
}

// The Windows openat: `name` inside the folder `folder`, a reparse point
// opened as itself, never followed.
Result<UniqueHandle> openIn(HANDLE folder, NameView name, ACCESS_MASK access, ULONG options) {
    if (name.size() > kMaxNameUnits)
        return failureFromWin32(ERROR_FILENAME_EXCED_RANGE);
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.data());
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    // Backup intent is what FILE_FLAG_BACKUP_SEMANTICS says to CreateFileW:
    // an administrator's backup privilege counts where it is enabled.
    const NTSTATUS status = ::NtCreateFile(
        &handle, access, &object, &io, nullptr, 0, kShareAll, FILE_OPEN,
        options | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT,
        nullptr, 0);
    if (status < 0)
        return failureFromStatus(status);
    return UniqueHandle(handle);
}

Result<FILE_BASIC_INFO> basicInfo(HANDLE handle) {
    FILE_BASIC_INFO info{};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info))
        return lastWin32Failure();
    return info;
}

// The name of what `handle` is open on, from its volume's root ("\a\b";
// "\server\share\a\b" on a network share): a link followed on the way
// shows as the name of its target.
Result<std::wstring> nameOnVolume(HANDLE handle) {
    // FILE_NAME_INFO, aligned; large enough for nearly every name at once.
    std::vector<DWORD> buffer(512);
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
        const std::size_t size = buffer.size() * sizeof(DWORD);
        const std::size_t header = offsetof(FILE_NAME_INFO, FileName);
        if (::GetFileInformationByHandleEx(handle, FileNameInfo, info, static_cast<DWORD>(size))) {
            if (header + info->FileNameLength > size)
                return failureFromWin32(ERROR_INVALID_DATA);
            return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
        }
        if (::GetLastError() != ERROR_MORE_DATA)
            return lastWin32Failure();
        // The length of the whole name is there even when the name did not fit.
        if (info->FileNameLength > kMaxPathBytes)
            return failureFromWin32(ERROR_INVALID_DATA);
        buffer.resize((header + info->FileNameLength) / sizeof(DWORD) + 1);
    }
    return failureFromWin32(ERROR_MORE_DATA);
}

FileTime lastWriteOf(const FILE_BASIC_INFO& info) {
    return fileTimeFromTicks(static_cast<FileTimeTicks>(std::max<LONGLONG>(info.LastWriteTime.QuadPart, 0)));
}

// The attribute word as SetFileInformationByHandle takes it: zero there means
// "leave as is", so "no flag at all" is said with NORMAL.
DWORD settable(AttributeWord bits) {
    return bits != 0 ? bits : FILE_ATTRIBUTE_NORMAL;
}

Status setAttributes(HANDLE handle, AttributeWord bits) {
    FILE_BASIC_INFO info{};  // zero times: every time stays
    info.FileAttributes = settable(bits);
    if (!::SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info))
        return lastWin32Failure();
    return {};
}

// Opens an anchor by the path the user gave, links in it included. A share's
// root opens only with its closing separator.
UniqueHandle openAnchor(NameView path) {
    std::wstring name(path);
    if (name.size() > 2 && isSeparator(name[0]) && isSeparator(name[1]) && !isSeparator(name.back()) &&
        !splitLastName(Path(name)))
        name += L'\\';
    return UniqueHandle(::CreateFileW(win32Name(Path(name)).c_str(), kFolderAccess, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

// ---- An entry open for changes ----------------------------------------------

class WindowsOpenEntry : public OpenEntry {
public:
    WindowsOpenEntry(WindowsFileSystem& fs, UniqueHandle handle, const EntryFacts& facts)
        : m_fs(fs), m_handle(std::move(handle)), m_facts(facts) {
        // The exact time and which file it is, for an undo journal.
        if (const auto info = basicInfo(m_handle.get()))
            m_lastWriteTicks = info.value().LastWriteTime.QuadPart;
        BY_HANDLE_FILE_INFORMATION identity{};
        if (::GetFileInformationByHandle(m_handle.get(), &identity)) {
            m_volume = identity.dwVolumeSerialNumber;
            m_fileIndex =
                (static_cast<std::uint64_t>(identity.nFileIndexHigh) << 32) | identity.nFileIndexLow;
        }
    }

    const EntryFacts& facts() const override { return m_facts; }

    Status writeAttributes(AttributeWord word) override {
        const AttributeWord target = word & attr::kChangeable;
        const AttributeWord old = m_facts.attributes;
        if ((old & attr::kChangeable) == target)
            return {};
        if (const Status set = setAttributes(m_handle.get(), (old & kKeptSettable) | target); !set)
            return set;

        // Some file systems (network shares, Wine's) say yes and keep less.
        const auto now = basicInfo(m_handle.get());
        if (!now || (now.value().FileAttributes & attr::kChangeable) != target) {
            // Best effort: the failure that made us undo is the one the user sees.
            setAttributes(m_handle.get(), old & (kKeptSettable | attr::kChangeable));
            if (!now)
                return now.failure();
            return Failure{ERROR_NOT_SUPPORTED, kReasonCannotStore};
        }
        m_facts.attributes = now.value().FileAttributes;
        return {};
    }

    Status writeLastWriteTime(const LocalDateTime& local) override {
        const auto utc = m_fs.utcFor(local);
        if (!utc)
            return Failure{ERROR_INVALID_PARAMETER, kReasonInvalidDate};
        // Zero for creation, last access and change time, and for the
        // attributes: those stay as they are.
        if (const Status set = setLastWrite(static_cast<LONGLONG>(ticksFromFileTime(*utc))); !set)
            return set;
        m_facts.lastWrite = *utc;
        return {};
    }

    EntryState state() const override {
        // FILETIME counts 100 ns from 1601; the state counts from 1970.
        constexpr LONGLONG kTicksPerSecond = 10'000'000;
        constexpr LONGLONG kEpochDifference = 11'644'473'600LL * kTicksPerSecond;
        const LONGLONG sinceUnix = m_lastWriteTicks - kEpochDifference;
        LONGLONG secondsPart = sinceUnix / kTicksPerSecond;
        LONGLONG ticksPart = sinceUnix % kTicksPerSecond;
        if (ticksPart < 0) {
            ticksPart += kTicksPerSecond;
            --secondsPart;
        }
        EntryState state;
        state.flags = m_facts.attributes & attr::kChangeable;
        state.seconds = static_cast<std::int64_t>(secondsPart);
        state.nanoseconds = static_cast<std::uint32_t>(ticksPart * 100);
        state.device = m_volume;
        state.fileId = m_fileIndex;
        return state;
    }

    Status restore(const EntryState& earlier) override {
        // Nothing is written to another file than the one recorded. The
        // flags are the volume's own, with no value of their own to put back.
        if (!earlier.sameFile(state()))
            return failureFromWin32(ERROR_FILE_INVALID);
        if (const Status flags = writeAttributes(earlier.flags); !flags)
            return flags;
        constexpr LONGLONG kTicksPerSecond = 10'000'000;
        constexpr LONGLONG kEpochDifference = 11'644'473'600LL * kTicksPerSecond;
        const LONGLONG ticks = static_cast<LONGLONG>(earlier.seconds) * kTicksPerSecond +
                               static_cast<LONGLONG>(earlier.nanoseconds / 100) + kEpochDifference;
        if (ticks != m_lastWriteTicks) {
            if (const Status set = setLastWrite(ticks); !set)
                return set;
        }
        m_facts.lastWrite = FileTime{std::chrono::seconds{earlier.seconds}};
        return {};
    }

private:
    // The last-write time alone: zero for creation, last access and change
    // time, and for the attributes, keeps those as they are.
    Status setLastWrite(LONGLONG ticks) {
        FILE_BASIC_INFO info{};
        info.LastWriteTime.QuadPart = ticks;
        if (!::SetFileInformationByHandle(m_handle.get(), FileBasicInfo, &info, sizeof info))
            return lastWin32Failure();
        m_lastWriteTicks = ticks;
        return {};
    }

    WindowsFileSystem& m_fs;
    UniqueHandle m_handle;
    EntryFacts m_facts;
    LONGLONG m_lastWriteTicks = 0;
    std::uint64_t m_volume = 0;
    std::uint64_t m_fileIndex = 0;
};

// ---- A pass ---------------------------------------------------------------------

class WindowsPass : public FileSystemPass {
public:
    WindowsPass(WindowsFileSystem& fs, const FolderTable& folders) : m_fs(fs), m_folders(folders) {}

    Result<EntryKind> kindOf(FolderId folder, NameView name) override {
        auto opened = openEntry(folder, name, kReadAccess);
        if (!opened)
            return opened.failure();
        return opened.value().facts.kind;
    }

    Result<EntryFacts> readFacts(FolderId folder, NameView name, EntryKind expected) override {
        auto opened = openEntry(folder, name, kReadAccess);
        if (!opened)
            return opened.failure();
        if (const Status usable = checkOpened(opened.value(), expected); !usable)
            return usable.failure();
        return opened.value().facts;
    }

    Result<std::vector<DirEntry>> listFolder(FolderId folder) override {
        auto held = folderHandle(folder);
        if (!held)
            return held.failure();
        HANDLE handle = held.value()->handle.get();
        // As many entries per call as a network share sends in one answer.
        m_listing.resize(64 * 1024 / sizeof(LONGLONG));
        const auto* const begin = reinterpret_cast<const unsigned char*>(m_listing.data());
        const std::size_t size = m_listing.size() * sizeof(LONGLONG);
        std::vector<DirEntry> entries;
        for (FILE_INFO_BY_HANDLE_CLASS query = FileFullDirectoryRestartInfo;; query = FileFullDirectoryInfo) {
            if (!::GetFileInformationByHandleEx(handle, query, m_listing.data(), static_cast<DWORD>(size))) {
                const DWORD error = ::GetLastError();
                // An empty root folder has not even "." to give.
                if (error == ERROR_NO_MORE_FILES ||
                    (error == ERROR_FILE_NOT_FOUND && query == FileFullDirectoryRestartInfo))
                    break;
                return failureFromWin32(error);
            }
            // Records are read within the buffer only, whatever their offsets say.
            const std::size_t header = offsetof(FILE_FULL_DIR_INFO, FileName);
            for (std::size_t at = 0;;) {
                if (at + header > size)
                    return failureFromWin32(ERROR_INVALID_DATA);
                const auto* record = reinterpret_cast<const FILE_FULL_DIR_INFO*>(begin + at);
                if (at + header + record->FileNameLength > size)
                    return failureFromWin32(ERROR_INVALID_DATA);
                const NameView name(record->FileName, record->FileNameLength / sizeof(wchar_t));
                if (name != L"." && name != L"..")
                    entries.push_back(DirEntry{PathString(name), kindOfAttributes(record->FileAttributes)});
                if (record->NextEntryOffset == 0)
                    break;
                if (record->NextEntryOffset % alignof(LONGLONG) != 0)
                    return failureFromWin32(ERROR_INVALID_DATA);
                at += record->NextEntryOffset;
            }
        }
        return entries;
    }

    Result<std::unique_ptr<OpenEntry>> open(FolderId folder, NameView name, EntryKind expected) override {
        auto opened = openEntry(folder, name, kChangeAccess);
        if (!opened)
            return opened.failure();
        if (const Status usable = checkOpened(opened.value(), expected); !usable)
            return usable.failure();
        Opened entry = std::move(opened).value();
        return std::unique_ptr<OpenEntry>(
            std::make_unique<WindowsOpenEntry>(m_fs, std::move(entry.handle), entry.facts));
    }

    bool remote(FolderId folder) override {
        auto held = folderHandle(folder);
        if (!held)
            return false;
        // Only a file on a share has a remote protocol to tell.
        FILE_REMOTE_PROTOCOL_INFO info{};
        return ::GetFileInformationByHandleEx(held.value()->handle.get(), FileRemoteProtocolInfo, &info,
                                              sizeof info) != 0;
    }

private:
    struct Opened {
        UniqueHandle handle;
        EntryFacts facts;
        // False when the system followed a link to open it (Wine does, whatever
        // it is asked): the handle is then on the link's target.
        bool itself = true;
    };

    struct Held {
        UniqueHandle handle;
        std::wstring nameOnVolume;
        std::list<FolderId>::iterator place;
    };

    // `name` in `folder`, opened with `access` and read.
    Result<Opened> openEntry(FolderId folder, NameView name, ACCESS_MASK access) {
        if (!isPlainName(name))
            return failureFromWin32(ERROR_INVALID_NAME);
        auto held = folderHandle(folder);
        if (!held)
            return held.failure();
        auto handle = openIn(held.value()->handle.get(), name, access, 0);
        if (!handle)
            return handle.failure();
        const auto info = basicInfo(handle.value().get());
        if (!info)
            return info.failure();
        Opened opened{std::move(handle).value(), {}, true};
        const DWORD attributes = info.value().FileAttributes;
        opened.facts = EntryFacts{attributes, lastWriteOf(info.value()), kindOfAttributes(attributes)};
        // A reparse point that shows as one was opened as itself.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return opened;
        const auto inside = isInside(*held.value(), opened.handle.get(), name);
        if (!inside)
            return inside.failure();
        if (!inside.value()) {
            opened.itself = false;
            opened.facts.kind =
                (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kLinkToFolder : EntryKind::kLink;
        }
        return opened;
    }

    // An entry to be read or changed must be the one listed, reached without a link.
    static Status checkOpened(const Opened& opened, EntryKind expected) {
        if (!opened.itself)
            return failureFromWin32(kErrorReparsePointEncountered);
        return checkKind(opened.facts.kind, expected);
    }

    // True iff `handle` is open on `name` right inside the held folder.
    Result<bool> isInside(Held& folder, HANDLE handle, NameView name) {
        const auto entryName = nameOnVolume(handle);
        if (!entryName)
            return entryName.failure();
        if (sameText(entryName.value(), joinName(folder.nameOnVolume, name)))
            return true;
        // The folder may have been moved since it was opened: its handle is
        // still on it, and so is the entry.
        auto now = nameOnVolume(folder.handle.get());
        if (!now)
            return now.failure();
        if (sameText(now.value(), folder.nameOnVolume))
            return false;
        folder.nameOnVolume = std::move(now).value();
        return sameText(entryName.value(), joinName(folder.nameOnVolume, name));
    }

    // The folder's handle: from the cache, or opened down from the nearest
    // folder above it that is cached, or from its anchor.
    Result<Held*> folderHandle(FolderId folder) {
        if (folder >= m_folders.size())
            return failureFromWin32(ERROR_PATH_NOT_FOUND);
        if (const auto it = m_held.find(folder); it != m_held.end()) {
            m_recent.splice(m_recent.begin(), m_recent, it->second.place);
            return &it->second;
        }
        std::vector<FolderId> down;  // folders to open, deepest first
        FolderId top = folder;
        while (top != kNoFolder && !m_held.contains(top)) {
            down.push_back(top);
            top = m_folders.parent(top);
        }
        Held* current = nullptr;
        if (top == kNoFolder) {
            const FolderId anchor = down.back();
            down.pop_back();
            UniqueHandle handle = openAnchor(m_folders.name(anchor));
            if (!handle.valid())
                return lastWin32Failure();
            auto opened = adopt(anchor, std::move(handle), true);
            if (!opened)
                return opened.failure();
            current = opened.value();
        } else {
            current = &m_held.at(top);
            m_recent.splice(m_recent.begin(), m_recent, current->place);
        }
        while (!down.empty()) {
            const FolderId next = down.back();
            down.pop_back();
            const NameView name = m_folders.name(next);
            if (!isPlainName(name))
                return failureFromWin32(ERROR_INVALID_NAME);
            auto handle = openIn(current->handle.get(), name, kFolderAccess, FILE_DIRECTORY_FILE);
            if (!handle) {
                if (handle.failure().code == ERROR_DIRECTORY)
                    return whyNotAFolder(*current, name);
                return handle.failure();
            }
            // Taken before the cache may close the parent for the new handle.
            const std::wstring expected = joinName(current->nameOnVolume, name);
            auto opened = adopt(next, std::move(handle).value(), false, &expected);
            if (!opened)
                return opened.failure();
            current = opened.value();
        }
        return current;
    }

    // A name on the way that did not open as a folder: a link (a file link,
    // or one Wine followed to a file), or no folder at all.
    Result<Held*> whyNotAFolder(Held& parent, NameView name) {
        auto handle = openIn(parent.handle.get(), name, kReadAccess, 0);
        if (handle) {
            const auto info = basicInfo(handle.value().get());
            if (info && (info.value().FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                return failureFromWin32(kErrorReparsePointEncountered);
            const auto inside = isInside(parent, handle.value().get(), name);
            if (inside && !inside.value())
                return failureFromWin32(kErrorReparsePointEncountered);
        }
        return failureFromWin32(ERROR_DIRECTORY);
    }

    // Checks a folder just opened and keeps its handle. An anchor must be a
    // folder (links on its way are the user's choice); any other folder must be
    // no link and lie at `expected`. A folder opened again within the pass
    // must be the one the table first saw there.
    Result<Held*> adopt(FolderId folder, UniqueHandle handle, bool anchor,
                        const std::wstring* expected = nullptr) {
        const auto info = basicInfo(handle.get());
        if (!info)
            return info.failure();
        const DWORD attributes = info.value().FileAttributes;
        // Like a path that runs through a file.
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return failureFromWin32(ERROR_PATH_NOT_FOUND);
        if (!anchor && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return failureFromWin32(kErrorReparsePointEncountered);
        auto name = nameOnVolume(handle.get());
        if (!name)
            return name.failure();
        if (expected && !sameText(name.value(), *expected))
            return failureFromWin32(kErrorReparsePointEncountered);

        BY_HANDLE_FILE_INFORMATION identity{};
        if (!::GetFileInformationByHandle(handle.get(), &identity))
            return lastWin32Failure();
        // The folder the table first saw there, in this pass or any before it.
        const FolderIdentity id{
            identity.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(identity.nFileIndexHigh) << 32) | identity.nFileIndexLow};
        if (!m_folders.confirmIdentity(folder, id))
            return failureFromWin32(ERROR_FILE_INVALID);

        m_recent.push_front(folder);
        Held& held =
            m_held.try_emplace(folder, Held{std::move(handle), std::move(name).value(), m_recent.begin()})
                .first->second;
        evict();
        return &held;
    }

    // Closes the least recently used handles beyond the limit; the most recent
    // one (the folder just reached) always stays.
    void evict() {
        while (m_held.size() > std::max<std::size_t>(m_fs.m_options.folderHandles, 1)) {
            m_held.erase(m_recent.back());
            m_recent.pop_back();
        }
    }

    WindowsFileSystem& m_fs;
    const FolderTable& m_folders;
    std::unordered_map<FolderId, Held> m_held;
    std::list<FolderId> m_recent;     // most recently used first
    std::vector<LONGLONG> m_listing;  // aligned for the records
};

// ---- The file system ---------------------------------------------------------------

WindowsFileSystem::WindowsFileSystem() : WindowsFileSystem(Options{}) {}

WindowsFileSystem::WindowsFileSystem(Options options) : m_options(options) {}

WindowsFileSystem::~WindowsFileSystem() = default;

std::unique_ptr<FileSystemPass> WindowsFileSystem::beginPass(const FolderTable& folders) {
    return std::make_unique<WindowsPass>(*this, folders);
}

std::optional<FileTime> WindowsFileSystem::utcFor(const LocalDateTime& local) {
    // A run writes one date to many files: converted once a second, not per
    // file (each conversion reads the time zone's rules for the year).
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(m_timeMutex);
    if (!m_timeCache || !(m_timeCache->local == local) || now - m_timeCache->asked >= std::chrono::seconds(1))
        m_timeCache = TimeCache{local, localToUtc(local), now};
    return m_timeCache->utc;
}

}  // namespace tolvane::platform::windows

namespace tolvane::platform {

std::unique_ptr<FileSystem> makeNativeFileSystem() {
    return std::make_unique<windows::WindowsFileSystem>();
}

}  // namespace tolvane::platform
