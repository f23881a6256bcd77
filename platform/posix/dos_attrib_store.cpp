// Samba's user.DOSATTRIB, on every file system without flags of its own;
// read-only is mirrored in the mode for programs that know only the mode.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/attribute_store.h"
#include "platform/posix/dos_attrib.h"
#include "platform/posix/posix_errors.h"

namespace tolvane::platform::posix {

namespace {

constexpr const char* kName = "user.DOSATTRIB";
constexpr mode_t kAllWrite = S_IWUSR | S_IWGRP | S_IWOTH;

class DosAttribStore : public AttributeStore {
public:
    Kind kind() const override { return Kind::kDosAttrib; }
    const char* valueName() const override { return kName; }
    std::optional<AttributeWord> bitsOf(const std::string& value) const override {
        const auto info = parseDosAttrib(value);
        if (!info)
            return std::nullopt;
        return info->attributes;
    }

    Result<Stored> read(const EntryRef& entry) const override {
        auto raw = readXattr(entry, kName);
        if (!raw)
            return raw.failure();
        Stored stored;
        stored.raw = std::move(raw).value();
        if (stored.raw) {
            // A value that cannot be read is never taken for "no flags": its
            // writer may have stored flags in it that a write would lose.
            const auto info = parseDosAttrib(*stored.raw);
            if (!info)
                return Failure{kUnknownValueCode, kReasonUnknownValue};
            stored.bits = info->attributes;
        }
        return stored;
    }

    Result<Stored> change(const EntryRef& entry, const Stored& before, AttributeWord target, bool dotName,
                          mode_t& mode) const override {
        const bool folder = S_ISDIR(entry.st.st_mode);
        const DosAttribEdit edit = editDosAttrib(before.raw, target, folder);
        if (edit.kind == DosAttribEdit::Kind::Unreadable)
            return Failure{kUnknownValueCode, kReasonUnknownValue};

        const mode_t original = entry.st.st_mode & 07777;
        mode_t finalMode = original;
        if (!folder) {
            if (target & attr::kReadOnly)
                finalMode = original & ~kAllWrite;
            else if ((original & kAllWrite) == 0)
                finalMode = original | S_IWUSR;
        }
        const bool needXattr = edit.kind != DosAttribEdit::Kind::Unchanged;

        mode_t now = original;
        bool xattrChanged = false;
        // Best effort: the failure that made us undo is the one the user sees.
        const auto undo = [&] {
            if (xattrChanged) {
                if (before.raw)
                    entry.calls.setXattr(entry.handle, kName, *before.raw);
                else
                    entry.calls.removeXattr(entry.handle, kName);
            }
            if (now != original)
                entry.calls.changeMode(entry.handle, original);
        };

        // The owner of a write-protected entry may change its xattrs only
        // after making it writable again.
        if (needXattr && !(original & S_IWUSR)) {
            if (const int error = entry.calls.changeMode(entry.handle, original | S_IWUSR))
                return failureFromErrno(error);
            now = original | S_IWUSR;
        }
        if (needXattr) {
            int error = 0;
            if (edit.kind == DosAttribEdit::Kind::Write) {
                error = entry.calls.setXattr(entry.handle, kName, edit.value);
            } else {
                error = entry.calls.removeXattr(entry.handle, kName);
                if (error == ENODATA)
                    error = 0;
            }
            if (error) {
                undo();
                return failureFromErrno(error);
            }
            xattrChanged = true;
        }
        if (finalMode != now) {
            if (const int error = entry.calls.changeMode(entry.handle, finalMode)) {
                undo();
                return failureFromErrno(error);
            }
            now = finalMode;
        }

        // The mode is the one just set; what the file system may have dropped is the xattr.
        auto again = read(entry);
        if (!again) {
            undo();
            return again.failure();
        }
        if (shownFlags(again.value().bits, (entry.st.st_mode & ~07777) | finalMode, dotName) != target) {
            undo();
            return Failure{EOPNOTSUPP, kReasonCannotStore};
        }
        mode = (entry.st.st_mode & ~07777) | finalMode;
        return again;
    }
};

}  // namespace

const AttributeStore& dosAttribStore() {
    static const DosAttribStore store;
    return store;
}

}  // namespace tolvane::platform::posix
