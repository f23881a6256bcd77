#pragma once

#include "platform/result.h"

namespace tolvane::platform::posix {

// Reasons that do not come straight from one errno value.
inline constexpr const char* kReasonCannotStore = "Das Dateisystem kann dieses Attribut nicht speichern";
inline constexpr const char* kReasonLinkAttributes =
    "Eine symbolische Verknüpfung kann keine Attribute speichern";
inline constexpr const char* kReasonDotNameHidden =
    "Ein Name, der mit einem Punkt beginnt, ist immer versteckt";
inline constexpr const char* kReasonInvalidDate = "Ungültiges Datum oder ungültige Uhrzeit";

// The failure the user sees for a system error code: the code itself and a
// short German reason (never the C library's text, which follows LC_MESSAGES).
Failure failureFromErrno(int code);

}  // namespace tolvane::platform::posix
