#pragma once

#include <cerrno>

#include "platform/platform_texts.h"
#include "platform/result.h"

namespace tolvane::platform::posix {

// Reasons that do not come straight from one errno value.
inline constexpr const char* kReasonCannotStore = texts::kReasonCannotStore;
inline constexpr const char* kReasonLinkAttributes =
    "Eine symbolische Verknüpfung kann keine Attribute speichern";
inline constexpr const char* kReasonDotNameHidden =
    "Ein Name, der mit einem Punkt beginnt, ist immer versteckt";
inline constexpr const char* kReasonInvalidDate = texts::kReasonInvalidDate;
// A user.DOSATTRIB value in a form no reader knows: never overwritten.
inline constexpr int kUnknownValueCode = EBADMSG;
inline constexpr const char* kReasonUnknownValue = "Der gespeicherte Attributwert hat ein unbekanntes Format";
// A folder on the way, or the entry itself, is a link now (ELOOP).
inline constexpr const char* kReasonLinkOnTheWay = texts::kReasonLinkOnTheWay;
// A state folder that others own or may enter (EPERM).
inline constexpr const char* kReasonFolderNotPrivate = "Der Ordner gehört nicht allein dem Benutzer";
// The entry or a folder on the way is no longer the one that was listed (ESTALE).
inline constexpr const char* kReasonReplaced = texts::kReasonReplaced;
// A link whose target did not answer in time (an automount point, a share gone).
inline constexpr const char* kReasonLinkTargetNoAnswer = "Das Ziel der Verknüpfung antwortet nicht";

// The failure the user sees for a system error code: the code itself and a
// short German reason (never the C library's text, which follows LC_MESSAGES).
Failure failureFromErrno(int code);

}  // namespace tolvane::platform::posix
