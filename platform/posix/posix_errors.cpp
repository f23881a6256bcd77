#include "platform/posix/posix_errors.h"

#include <cerrno>

namespace tolvane::platform::posix {

Failure failureFromErrno(int code) {
    const char* reason = "Unbekannter Fehler";
    switch (code) {
        case ENOENT:
        case ENOTDIR:
            reason = "Datei oder Ordner nicht gefunden";
            break;
        case EACCES:
        case EPERM:
            reason = "Zugriff verweigert";
            break;
        case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
        case ENOTSUP:
#endif
            reason = kReasonCannotStore;
            break;
        case EROFS:
            reason = "Das Medium ist schreibgeschützt";
            break;
        case ENAMETOOLONG:
            reason = "Der Name oder Pfad ist zu lang";
            break;
        case ELOOP:
            reason = kReasonLinkOnTheWay;
            break;
        case ESTALE:
            reason = kReasonReplaced;
            break;
        case kUnknownValueCode:
            reason = kReasonUnknownValue;
            break;
        case EIO:
            reason = "Ein-/Ausgabefehler beim Zugriff auf das Medium";
            break;
        case ENOSPC:
        case EDQUOT:
            reason = "Auf dem Medium ist kein Platz mehr frei";
            break;
        case EBUSY:
        case ETXTBSY:
            reason = "Die Datei oder der Ordner wird gerade benutzt";
            break;
        case EINVAL:
            reason = "Der Vorgang ist hier nicht möglich";
            break;
        default:
            break;
    }
    return Failure{code, reason};
}

}  // namespace tolvane::platform::posix
