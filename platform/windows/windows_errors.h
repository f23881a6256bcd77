#pragma once

#include <cstdint>

#include "platform/platform_texts.h"
#include "platform/result.h"

namespace tolvane::platform::windows {

// ERROR_STOPPED_ON_SYMLINK and ERROR_REPARSE_POINT_ENCOUNTERED, which older
// SDK headers lack.
inline constexpr std::uint32_t kErrorStoppedOnLink = 681;
inline constexpr std::uint32_t kErrorReparsePointEncountered = 4395;

// Reasons that do not come straight from one Win32 error code.
inline constexpr const char* kReasonCannotStore = texts::kReasonCannotStore;
inline constexpr const char* kReasonInvalidDate = texts::kReasonInvalidDate;
// A folder on the way, or the entry itself, is a link now
// (kErrorReparsePointEncountered).
inline constexpr const char* kReasonLinkOnTheWay = texts::kReasonLinkOnTheWay;
// The entry or a folder on the way is no longer the one that was listed
// (ERROR_FILE_INVALID).
inline constexpr const char* kReasonReplaced = texts::kReasonReplaced;

// The failure the user sees for a Win32 error code: the code itself and a
// short German reason. The common codes have our own wording, the same on
// every Windows whatever its language; the rest take the system's German
// text where one is installed.
Failure failureFromWin32(std::uint32_t code);

// failureFromWin32(GetLastError()).
Failure lastWin32Failure();

}  // namespace tolvane::platform::windows
