/*
 * Creates folder and file links for Windows tests and removes them when the `Links` object is
 * destroyed. On Windows a folder link is a directory carrying mount-point reparse data written
 * with FSCTL_SET_REPARSE_POINT, and a file link comes from CreateSymbolicLinkW; under Wine both
 * are host symbolic links made by the host shell. A host command is judged finished only when a
 * mark file beside the link appears. Each successful link is recorded in `m_made` with whether it
 * leads to a folder, which picks the removal call later; every maker returns an empty string on
 * success or a message built from the failing step.
 */
#include "tests/platform/windows/links.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <windows.h>
#include <winioctl.h>

#include "tests/platform/windows/wine.h"

namespace tolvane::test {

namespace {

// Reads GetLastError at once, so callers must build the message before any other API call that
// could overwrite the code, as makeJunction does before CloseHandle.
std::string lastError(const char* what) {
    return std::string(what) + " failed with " + std::to_string(::GetLastError());
}

// The host system's name of a path under Wine; empty when there is none.
std::string hostName(const platform::Path& path) {
    using ToHost = char*(CDECL*)(const WCHAR*);
    // The Wine export is looked up at run time; where kernel32 has no such export the pointer is
    // null and the result is empty.
    const auto toHost = reinterpret_cast<ToHost>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toHost)
        return {};
    // The returned buffer lives on the process heap, so it is copied into a std::string first and
    // then freed with HeapFree.
    char* name = toHost(path.c_str());
    if (!name)
        return {};
    std::string out = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return out;
}

// Runs `command` in the host system's shell and waits until it is done. Wine
// starts a host program like its own but hands back no handle to wait on, so
// the command leaves a mark when it is through.
std::string runOnHost(const std::string& command, const platform::Path& mark) {
    const std::string hostMark = hostName(mark);
    if (hostMark.empty())
        return "no host name for " + mark.string();
    // `touch` runs only after `command` succeeds (`&&`), so a failed command leaves no mark and
    // the wait below ends with the not-finished message; both paths go inside single quotes within
    // the double-quoted script.
    const std::string script = "/bin/sh -c \"" + command + " && touch '" + hostMark + "'\"";
    std::wstring line(script.begin(), script.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // `Z:\bin\sh` reaches the host shell through the Z: drive, which Wine maps to the host root by
    // default.
    if (!::CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return lastError("starting the host shell");
    // Polls up to 1000 times at 10 ms, about ten seconds; the mark is deleted so the same name can
    // signal again, since creation and removal of one link share it.
    for (int i = 0; i < 1000; ++i) {
        if (::GetFileAttributesW(mark.c_str()) != INVALID_FILE_ATTRIBUTES) {
            ::DeleteFileW(mark.c_str());
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "the host shell did not finish: " + command;
}

// The mark sits beside the link as its name plus ".done", so hostSymlink and the destructor both
// derive it from the link alone.
platform::Path markFor(const platform::Path& link) {
    return platform::Path(link.native() + L".done");
}

std::string hostSymlink(const platform::Path& link, const platform::Path& target) {
    const std::string from = hostName(target);
    const std::string to = hostName(link);
    if (from.empty() || to.empty())
        return "no host name for the link";
    return runOnHost("ln -s '" + from + "' '" + to + "'", markFor(link));
}

// The reparse data of a junction (a mount point) to `target`.
std::vector<char> junctionData(const std::wstring& target) {
    const std::wstring substitute = L"\\??\\" + target;
    const auto substituteBytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
    const auto printBytes = static_cast<USHORT>(target.size() * sizeof(wchar_t));
    const auto dataBytes = static_cast<USHORT>(8 + substituteBytes + 2 + printBytes + 2);
    // The buffer starts zeroed, so the two-byte gaps after each name already hold the terminators
    // that dataBytes counts.
    std::vector<char> data(8u + dataBytes, '\0');
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    // Data length, 2 reserved bytes; then offset and length of both names.
    const USHORT header[] = {dataBytes, 0, 0, substituteBytes, static_cast<USHORT>(substituteBytes + 2),
                             printBytes};
    std::memcpy(data.data(), &tag, 4);
    std::memcpy(data.data() + 4, header, sizeof header);
    // Name offsets count from byte 16, where the path buffer begins after the tag, length,
    // reserved word and four offset/length words; the print name begins after the substitute name
    // and its two-byte terminator.
    std::memcpy(data.data() + 16, substitute.data(), substituteBytes);
    std::memcpy(data.data() + 16 + substituteBytes + 2, target.data(), printBytes);
    return data;
}

// The directory is created first because reparse data can only be set on an existing, empty one;
// FILE_FLAG_OPEN_REPARSE_POINT with backup semantics opens the directory itself.
std::string makeJunction(const platform::Path& link, const platform::Path& target) {
    if (!::CreateDirectoryW(link.c_str(), nullptr))
        return lastError("CreateDirectoryW");
    const HANDLE handle = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError("opening the junction");
    std::vector<char> data = junctionData(target.native());
    DWORD returned = 0;
    const BOOL ok = ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, data.data(),
                                      static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr);
    // The message is taken before CloseHandle so the failing call's error code is still current.
    const std::string why = ok ? std::string() : lastError("FSCTL_SET_REPARSE_POINT");
    ::CloseHandle(handle);
    // A failed junction leaves its empty directory behind unless it is removed here; the caller
    // then records nothing.
    if (!ok)
        ::RemoveDirectoryW(link.c_str());
    return why;
}

}  // namespace

// Links are removed newest first; under Wine the host's `rm -f` removes the link itself, and
// failures are ignored since a destructor has nothing to report to.
Links::~Links() {
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it) {
        if (runningUnderWine()) {
            const std::string host = hostName(it->link);
            if (!host.empty())
                runOnHost("rm -f '" + host + "'", markFor(it->link));
        } else if (it->folder) {
            ::RemoveDirectoryW(it->link.c_str());  // the junction, not what it leads to
        } else {
            ::DeleteFileW(it->link.c_str());
        }
    }
}

std::string Links::toFolder(const platform::Path& link, const platform::Path& target) {
    std::string why = runningUnderWine() ? hostSymlink(link, target) : makeJunction(link, target);
    if (why.empty())
        m_made.push_back(Made{link, true});
    return why;
}

std::string Links::toFile(const platform::Path& link, const platform::Path& target) {
    std::string why;
    if (runningUnderWine()) {
        // Wine's CreateSymbolicLinkW says yes and makes nothing.
        why = hostSymlink(link, target);
    } else {
        constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
        if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), kUnprivileged))
            why = lastError("CreateSymbolicLinkW");
    }
    // Only a link that was made is recorded, so the destructor never touches a path that this
    // object did not create.
    if (why.empty())
        m_made.push_back(Made{link, false});
    return why;
}

}  // namespace tolvane::test
