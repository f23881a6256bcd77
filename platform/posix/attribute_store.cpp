/*
 * Maps each store kind to its stateless store, derives the flags a reader is shown, and holds the
 * two paths shared by every xattr-based store: restore(), which writes one value's exact bytes
 * back and then reads them, and readXattr(), which reads a value of any size through the folder or
 * the entry's own handle. Stores that keep no xattr have valueName() nullptr, so restore() refuses
 * them at once.
 */
#include "platform/posix/attribute_store.h"

#include <cerrno>
#include <fcntl.h>

#include "platform/posix/posix_errors.h"

namespace tolvane::platform::posix {

const AttributeStore& dosAttribStore();
const AttributeStore& fatStore();
const AttributeStore& ntfsStore();
const AttributeStore& cifsStore();

// kDosAttrib and any value outside the enum both reach the user.DOSATTRIB store after the switch.
const AttributeStore& attributeStore(AttributeStore::Kind kind) {
    switch (kind) {
        case AttributeStore::Kind::kFat:
            return fatStore();
        case AttributeStore::Kind::kNtfs:
            return ntfsStore();
        case AttributeStore::Kind::kCifs:
            return cifsStore();
        case AttributeStore::Kind::kDosAttrib:
            break;
    }
    return dosAttribStore();
}

bool modeSaysReadOnly(mode_t mode) {
    // Folders never count as read-only by mode; a file with 0444 does, one with 0644 does not.
    return !S_ISDIR(mode) && (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

AttributeWord shownFlags(AttributeWord stored, mode_t mode, bool dotName) {
    return (stored & attr::kChangeable) | (modeSaysReadOnly(mode) ? attr::kReadOnly : 0) |
           (dotName ? attr::kHidden : 0);
}

Result<Stored> AttributeStore::restore(const EntryRef& entry, const Stored& now,
                                       const std::optional<std::string>& value, mode_t target,
                                       mode_t& mode) const {
    // Set before anything can fail, so even an early failure leaves `mode` as the entry was found.
    mode = entry.st.st_mode;
    const char* name = valueName();
    if (name == nullptr)
        return Failure{EOPNOTSUPP, kReasonCannotStore};
    // Run as a lambda so the fstatat below refreshes `mode` on every outcome, failures included.
    const auto result = [&]() -> Result<Stored> {
        mode_t current = entry.st.st_mode & 07777;
        // An equal value skips the xattr write entirely; only the mode may still change.
        if (now.raw != value) {
            // The owner may change the xattrs of a write-protected entry only
            // while it is writable: straight to the mode asked for where that
            // is writable, else lent the owner's write bit until the end.
            if (!(current & S_IWUSR)) {
                // From 0444 with target 0644 this writes 0644 at once; with target 0400 it lends
                // 0644 here and sets 0400 further down.
                const mode_t writable = (target & S_IWUSR) ? target : (current | S_IWUSR);
                if (const int error = entry.calls.changeMode(entry.handle, writable))
                    return failureFromErrno(error);
                current = writable;
            }
            int error = value ? entry.calls.setXattr(entry.handle, name, *value)
                              : entry.calls.removeXattr(entry.handle, name);
            // Removing a value that is already gone counts as done.
            if (error == ENODATA)
                error = 0;
            if (error)
                return failureFromErrno(error);
        }
        if (current != target) {
            if (const int error = entry.calls.changeMode(entry.handle, target))
                return failureFromErrno(error);
        }
        auto again = read(entry);
        if (!again)
            return again.failure();
        // Only a byte-for-byte match counts as kept.
        if (again.value().raw != value)
            return Failure{EOPNOTSUPP, kReasonCannotStore};
        return again;
    }();
    // The mode as it is now, whatever was reached: some file systems mirror a flag in it.
    struct stat st {};
    // The empty name with AT_EMPTY_PATH stats the handle's own entry; if that fails, `mode` keeps
    // its earlier value.
    if (::fstatat(entry.handle.fd, "", &st, AT_EMPTY_PATH) == 0)
        mode = st.st_mode;
    return result;
}

Result<std::optional<std::string>> readXattr(const EntryRef& entry, const char* attribute) {
    const auto get = [&](char* buffer, std::size_t size) {
        return entry.handle.fd >= 0
                   ? entry.calls.getXattr(entry.handle, attribute, buffer, size)
                   : entry.calls.getXattrAt(entry.folderFd, entry.name, attribute, buffer, size);
    };
    // The flags' values are small: one call answers nearly always.
    char buffer[256];
    // The callbacks return the size read, or a negated errno such as -ERANGE.
    ssize_t got = get(buffer, sizeof buffer);
    if (got >= 0)
        return std::optional<std::string>(std::string(buffer, static_cast<std::size_t>(got)));
    // At most four size queries and rereads; a size query failure ends the loop with its error.
    for (int attempt = 0; got == -ERANGE && attempt < 4; ++attempt) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0) {
            got = size;
            break;
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        got = get(value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return std::optional<std::string>(std::move(value));
        }
        // ERANGE again: the value grew in between; ask once more.
    }
    // No value, or a file system without xattrs, reads as no value rather than as a failure.
    if (got == -ENODATA || got == -EOPNOTSUPP || got == -ENOTSUP)
        return std::optional<std::string>();
    return failureFromErrno(static_cast<int>(-got));
}

}  // namespace tolvane::platform::posix
