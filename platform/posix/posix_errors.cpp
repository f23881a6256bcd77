/*
 * Turns a system error code into a Failure that keeps the code unchanged and adds a short reason
 * for the user; any code without a case of its own keeps the unknown reason.
 */
#include "platform/posix/posix_errors.h"

#include <cerrno>

namespace tolvane::platform::posix {

Failure failureFromErrno(int code) {
    const char* reason = texts::kReasonUnknown;
    switch (code) {
        case ENOENT:
        case ENOTDIR:
            reason = texts::kReasonNotFound;
            break;
        case EACCES:
        case EPERM:
            reason = texts::kReasonAccessDenied;
            break;
        case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
        case ENOTSUP:
#endif
            reason = kReasonCannotStore;
            break;
        case EROFS:
            reason = texts::kReasonWriteProtected;
            break;
        case ENAMETOOLONG:
            reason = texts::kReasonNameTooLong;
            break;
        case ELOOP:
            reason = kReasonLinkOnTheWay;
            break;
        case ESTALE:
            reason = kReasonReplaced;
            break;
        // kUnknownValueCode is EBADMSG, so an EBADMSG from the system gets this reason too.
        case kUnknownValueCode:
            reason = kReasonUnknownValue;
            break;
        case EIO:
            reason = texts::kReasonInputOutput;
            break;
        case ENOSPC:
        case EDQUOT:
            reason = texts::kReasonNoSpace;
            break;
        case EBUSY:
        case ETXTBSY:
            reason = texts::kReasonInUse;
            break;
        case EINVAL:
            reason = texts::kReasonNotPossible;
            break;
        default:
            break;
    }
    return Failure{code, reason};
}

}  // namespace tolvane::platform::posix
