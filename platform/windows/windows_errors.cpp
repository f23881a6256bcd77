/*
 * Turns a Win32 error code into a Failure that carries the code and a short German reason.
 * failureFromWin32 first asks ownReason for fixed wording, and only when that gives null does it
 * take the system's German message text. If no such text is installed, it falls back to
 * texts::kReasonUnknown.
 */
#include "platform/windows/windows_errors.h"

#include <string>
#include <windows.h>

#include "platform/windows/windows_paths.h"

namespace tolvane::platform::windows {

namespace {

// Our own wording for the codes a user meets with files and folders; the
// same words as on the other systems for the same causes.
const char* ownReason(std::uint32_t code) {
    // Several codes share one reason; for example, a missing drive and a missing network name both
    // read as not found. Any code not listed gives null, which sends the caller on to the system's
    // text.
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return texts::kReasonNotFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
            return texts::kReasonAccessDenied;
        case ERROR_WRITE_PROTECT:
            return texts::kReasonWriteProtected;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return texts::kReasonInUse;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return "Der Name ist ungültig";
        case ERROR_FILENAME_EXCED_RANGE:
            return texts::kReasonNameTooLong;
        case ERROR_DIRECTORY:
            return "Das ist kein Ordner";
        case ERROR_NOT_READY:
            return "Das Laufwerk ist nicht bereit";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return texts::kReasonNoSpace;
        case ERROR_CRC:
        case ERROR_IO_DEVICE:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
            return texts::kReasonInputOutput;
        case ERROR_NOT_SUPPORTED:
            return "Der Vorgang wird hier nicht unterstützt";
        case ERROR_INVALID_PARAMETER:
            return texts::kReasonNotPossible;
        case kErrorReparsePointEncountered:
            return kReasonLinkOnTheWay;
        case ERROR_FILE_INVALID:
            return kReasonReplaced;
        case kErrorStoppedOnLink:
        case ERROR_CANT_RESOLVE_FILENAME:
            return "Zu viele oder nicht verfolgte symbolische Verknüpfungen";
        case ERROR_DEV_NOT_EXIST:
        case ERROR_NETNAME_DELETED:
        case ERROR_UNEXP_NET_ERR:
            return "Die Netzwerkverbindung ist unterbrochen";
        default:
            return nullptr;
    }
}

// The system's German text for the code, without the final full stop and
// line break; empty when no German text is installed.
std::string germanSystemText(std::uint32_t code) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its pointer
    // through &buffer, hence the cast. The result is the length in wide characters without the
    // terminating null.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Zero means no German text for this code; the empty string tells the caller to use its
    // fallback.
    if (length == 0 || !buffer)
        return {};
    std::wstring_view text(buffer, length);
    // Trims from the end only, in any order and number: a text ending in ".\r\n" loses those three
    // characters.
    while (!text.empty() &&
           (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
        text.remove_suffix(1);
    // Converted before LocalFree, because text still views the system's buffer.
    std::string out = utf8FromWide(text);
    ::LocalFree(buffer);
    return out;
}

}  // namespace

Failure failureFromWin32(std::uint32_t code) {
    // Own wording takes precedence, so common codes read the same whatever language the system
    // has.
    if (const char* reason = ownReason(code))
        return Failure{static_cast<int>(code), reason};
    std::string text = germanSystemText(code);
    return Failure{static_cast<int>(code),
                   text.empty() ? std::string(texts::kReasonUnknown) : std::move(text)};
}

Failure lastWin32Failure() {
    // GetLastError is read first, so callers must make no other Win32 call between the failing
    // call and this one.
    return failureFromWin32(::GetLastError());
}

}  // namespace tolvane::platform::windows
