/*
 * Keeps the state files as plain files in one folder, using Win32 calls. WindowsStateFiles checks
 * each name with isPlainStateName. Before create, read and remove, it also checks with plainFolder
 * that the folder is a real directory and no reparse point, and create first makes that folder if
 * it is missing. Files are opened with FILE_FLAG_OPEN_REPARSE_POINT, so a link in the folder is
 * opened as itself, not followed. A created file is handed out as a WindowsWriter, which owns the
 * handle, writes to it and flushes it.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <windows.h>

#include "platform/state_files.h"
#include "platform/windows/unique_handle.h"
#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_paths.h"

namespace tolvane::platform {

namespace {

using windows::failureFromWin32;
using windows::lastWin32Failure;
using windows::UniqueHandle;

class WindowsWriter : public StateFiles::Writer {
public:
    explicit WindowsWriter(UniqueHandle file) : m_file(std::move(file)) {}

    Status append(std::string_view bytes) override {
        while (!bytes.empty()) {
            // WriteFile takes a DWORD count, so the bytes go in pieces of at most 2^30; only the
            // `wrote` bytes are dropped, so a short write leaves the rest for the next turn.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD wrote = 0;
            if (!::WriteFile(m_file.get(), bytes.data(), chunk, &wrote, nullptr))
                return lastWin32Failure();
            bytes.remove_prefix(wrote);
        }
        return {};
    }

    Status sync() override {
        // FlushFileBuffers returns only once the system's cached writes for this file have reached
        // the disk.
        if (!::FlushFileBuffers(m_file.get()))
            return lastWin32Failure();
        return {};
    }

private:
    UniqueHandle m_file;
};

class WindowsStateFiles : public StateFiles {
public:
    explicit WindowsStateFiles(Path folder) : m_folder(std::move(folder)) {}

    Path folder() const override { return m_folder; }

    Result<std::unique_ptr<Writer>> create(const std::string& name) override {
        if (!isPlainStateName(name))
            return failureFromWin32(ERROR_INVALID_NAME);
        // The folder below the user's own local application data, which only the user may enter.
        if (!::CreateDirectoryW(windows::win32Name(m_folder).c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS)
            return lastWin32Failure();
        // Checked after making the folder, so a junction already standing in its place is refused
        // before any file is opened through it.
        if (const Status plain = plainFolder(); !plain)
            return plain.failure();
        // CREATE_NEW fails when the name exists, so a file is never overwritten; FILE_SHARE_READ
        // lets readers open it while it is written.
        UniqueHandle file(::CreateFileW(nameOf(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr));
        if (!file.valid())
            return lastWin32Failure();
        return std::unique_ptr<Writer>(std::make_unique<WindowsWriter>(std::move(file)));
    }

    Result<std::vector<std::string>> list() override {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found{};
        const std::wstring pattern = windows::win32Name(m_folder / L"*");
        HANDLE search =
            ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            // A missing folder or no match is no failure: the list is simply empty, as the
            // interface promises.
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                return names;
            return failureFromWin32(error);
        }
        do {
            const std::string name = windows::utf8FromWide(found.cFileName);
            // Folders and reparse points are left out, as are names create would refuse, so every
            // listed name can be passed to read or remove.
            if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
                isPlainStateName(name))
                names.push_back(name);
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
        return names;
    }

    Result<std::string> read(const std::string& name, std::size_t limit) override {
        if (!isPlainStateName(name))
            return failureFromWin32(ERROR_INVALID_NAME);
        if (const Status plain = plainFolder(); !plain)
            return plain.failure();
        UniqueHandle file(::CreateFileW(nameOf(name).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file.valid())
            return lastWin32Failure();
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(file.get(), &size))
            return lastWin32Failure();
        // The size is checked before the buffer is made, so a file over `limit` costs no memory.
        if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > limit)
            return failureFromWin32(ERROR_FILE_TOO_LARGE);
        std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            DWORD got = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
            if (!::ReadFile(file.get(), bytes.data() + done, chunk, &got, nullptr))
                return lastWin32Failure();
            // A read of zero bytes means the file ended before the size read earlier; the resize
            // below keeps only what arrived.
            if (got == 0)
                break;
            done += got;
        }
        bytes.resize(done);
        return bytes;
    }

    Status remove(const std::string& name) override {
        if (!isPlainStateName(name))
            return failureFromWin32(ERROR_INVALID_NAME);
        if (const Status plain = plainFolder(); !plain)
            return plain;
        if (!::DeleteFileW(nameOf(name).c_str()))
            return lastWin32Failure();
        return {};
    }

private:
    std::wstring nameOf(const std::string& name) const {
        // The plain ASCII name is handed over as UTF-8, so Path builds the native wide name from
        // it unchanged.
        return windows::win32Name(m_folder / Path(std::u8string(name.begin(), name.end())));
    }

    // The folder itself must be a folder, not a junction to elsewhere.
    Status plainFolder() const {
        const DWORD attributes = ::GetFileAttributesW(windows::win32Name(m_folder).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return lastWin32Failure();
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return failureFromWin32(windows::kErrorReparsePointEncountered);
        return {};
    }

    Path m_folder;
};

}  // namespace

std::unique_ptr<StateFiles> makeStateFilesIn(const Path& folder) {
    return std::make_unique<WindowsStateFiles>(folder);
}

std::unique_ptr<StateFiles> makeNativeStateFiles() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    // Without LOCALAPPDATA, or with it empty, the folder falls back to one on the root of drive
    // C:.
    const Path base = local != nullptr && local[0] != L'\0' ? Path(local) : Path(L"C:\\");
    return makeStateFilesIn(base / L"Tolvane");
}

}  // namespace tolvane::platform
