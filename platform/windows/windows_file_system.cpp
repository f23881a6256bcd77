#include "platform/windows/windows_file_system.h"

#include <windows.h>

#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_paths.h"
#include "platform/windows/windows_time.h"

namespace tolvane::platform::windows {

namespace {

FileTimeTicks ticksOf(const FILETIME& ft) {
    return (static_cast<FileTimeTicks>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// One query gives the word and the times; a link is answered for itself.
Result<WIN32_FILE_ATTRIBUTE_DATA> query(const Path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(win32Name(path).c_str(), GetFileExInfoStandard, &data))
        return lastWin32Failure();
    return data;
}

// Closes a handle with `close` when the scope ends.
template <BOOL(WINAPI* close)(HANDLE)>
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle) : m_handle(handle) {}
    ~ScopedHandle() {
        if (valid())
            close(m_handle);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};
using Handle = ScopedHandle<::CloseHandle>;
using FindHandle = ScopedHandle<::FindClose>;

// The flags SetFileAttributes takes besides the four; others in the word it
// read (folder, compressed, reparse point, ...) are the system's to keep.
constexpr AttributeWord kKeptSettable =
    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

Result<AttributeWord> WindowsFileSystem::readAttributes(const Path& path) {
    const auto data = query(path);
    if (!data)
        return data.failure();
    return AttributeWord{data.value().dwFileAttributes};
}

Status WindowsFileSystem::writeAttributes(const Path& path, AttributeWord word) {
    const AttributeWord target = word & attr::kChangeable;
    const std::wstring name = win32Name(path);
    const DWORD old = ::GetFileAttributesW(name.c_str());
    if (old == INVALID_FILE_ATTRIBUTES)
        return lastWin32Failure();
    if ((old & attr::kChangeable) == target)
        return {};

    const auto settable = [](AttributeWord bits) -> DWORD {
        // NORMAL is how "no flag at all" is said, and only alone.
        return bits != 0 ? bits : FILE_ATTRIBUTE_NORMAL;
    };
    if (!::SetFileAttributesW(name.c_str(), settable((old & kKeptSettable) | target)))
        return lastWin32Failure();

    // Some file systems (network shares, Wine's) say yes and keep less.
    const DWORD now = ::GetFileAttributesW(name.c_str());
    if (now == INVALID_FILE_ATTRIBUTES)
        return lastWin32Failure();
    if ((now & attr::kChangeable) != target) {
        ::SetFileAttributesW(name.c_str(), settable(old & (kKeptSettable | attr::kChangeable)));
        return Failure{ERROR_NOT_SUPPORTED, kReasonCannotStore};
    }
    return {};
}

Result<FileTime> WindowsFileSystem::readLastWriteTime(const Path& path) {
    const auto data = query(path);
    if (!data)
        return data.failure();
    return fileTimeFromTicks(ticksOf(data.value().ftLastWriteTime));
}

Result<EntryFacts> WindowsFileSystem::readFacts(const Path& path) {
    const auto data = query(path);
    if (!data)
        return data.failure();
    return EntryFacts{data.value().dwFileAttributes,
                      fileTimeFromTicks(ticksOf(data.value().ftLastWriteTime))};
}

Status WindowsFileSystem::writeLastWriteTime(const Path& path, const LocalDateTime& local) {
    const auto utc = localToUtc(local);
    if (!utc)
        return Failure{ERROR_INVALID_PARAMETER, kReasonInvalidDate};
    // Changing attributes needs no data access, so neither the read-only flag
    // nor another program's open handle (whatever it shares) is in the way.
    // A link gets its own time, a folder opens only with backup semantics.
    const Handle file(::CreateFileW(win32Name(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr));
    if (!file.valid())
        return lastWin32Failure();
    const FileTimeTicks ticks = ticksFromFileTime(*utc);
    const FILETIME lastWrite{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    // Null for creation and last access: those stay as they are.
    if (!::SetFileTime(file.get(), nullptr, nullptr, &lastWrite))
        return lastWin32Failure();
    return {};
}

Result<std::vector<DirEntry>> WindowsFileSystem::listFolder(const Path& folder) {
    // The search would enter a link to a folder; links are never followed.
    const DWORD attributes = ::GetFileAttributesW(win32Name(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastWin32Failure();
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return failureFromWin32(kErrorStoppedOnLink);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return failureFromWin32(ERROR_DIRECTORY);

    std::vector<DirEntry> entries;
    WIN32_FIND_DATAW found{};
    const FindHandle search(::FindFirstFileExW(win32ListPattern(folder).c_str(), FindExInfoBasic, &found,
                                               FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!search.valid()) {
        // An empty root folder has not even "." to give.
        if (::GetLastError() == ERROR_FILE_NOT_FOUND)
            return entries;
        return lastWin32Failure();
    }
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        DirEntry entry;
        entry.name = Path(std::wstring(name));
        entry.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(search.get(), &found));
    if (::GetLastError() != ERROR_NO_MORE_FILES)
        return lastWin32Failure();
    return entries;
}

}  // namespace tolvane::platform::windows

namespace tolvane::platform {

std::unique_ptr<FileSystem> makeNativeFileSystem() {
    return std::make_unique<windows::WindowsFileSystem>();
}

}  // namespace tolvane::platform
