/*
 * Stores the whole attribute word in one extended attribute. readWordValue accepts only values of
 * four bytes. WordStore::change writes the new word, reads it back together with the file mode,
 * and puts the old word back when the check fails.
 */
#include "platform/posix/word_stores.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/posix_errors.h"

namespace tolvane::platform::posix {

// The four bytes of the xattr, or no value at all.
Result<std::optional<std::string>> readWordValue(const EntryRef& entry, const char* name) {
    auto raw = readXattr(entry, name);
    if (!raw)
        return raw.failure();
    // An absent value passes as nullopt; a present value of any other length fails with EIO.
    if (raw.value() && raw.value()->size() != 4)
        return failureFromErrno(EIO);
    return raw;
}

Result<Stored> WordStore::change(const EntryRef& entry, const Stored& before, AttributeWord target,
                                 bool dotName, mode_t& mode) const {
    // Bits outside attr::kChangeable are kept from before.
    if (const int error = writeWord(entry, (before.bits & ~attr::kChangeable) | target))
        return failureFromErrno(error);
    // Some of these file systems mirror read-only in the mode themselves.
    struct stat now {};
    auto again = read(entry);
    // An empty path with AT_EMPTY_PATH stats the entry's own descriptor.
    if (!again || ::fstatat(entry.handle.fd, "", &now, AT_EMPTY_PATH) != 0) {
        const Failure failure = again ? failureFromErrno(errno) : again.failure();
        writeWord(entry, before.bits);
        return failure;
    }
    // Compared through shownFlags, which combines the word with the mode and the dot-name rule.
    if (shownFlags(again.value().bits, now.st_mode, dotName) != target) {
        writeWord(entry, before.bits);
        return Failure{EOPNOTSUPP, kReasonCannotStore};
    }
    mode = now.st_mode;
    return again;
}

}  // namespace tolvane::platform::posix
