#pragma once

#include <cstdint>

#include "platform/result.h"

namespace tolvane::platform::windows {

// ERROR_STOPPED_ON_SYMLINK, which older SDK headers lack.
inline constexpr std::uint32_t kErrorStoppedOnLink = 681;

// Reasons that do not come straight from one Win32 error code.
inline constexpr const char* kReasonCannotStore = "Das Dateisystem kann dieses Attribut nicht speichern";
inline constexpr const char* kReasonInvalidDate = "Ungültiges Datum oder ungültige Uhrzeit";

// The failure the user sees for a Win32 error code: the code itself and a
// short German reason. The common codes have our own wording, the same on
// every Windows whatever its language; the rest take the system's German
// text where one is installed.
Failure failureFromWin32(std::uint32_t code);

// failureFromWin32(GetLastError()).
Failure lastWin32Failure();

}  // namespace tolvane::platform::windows
