#pragma once

#include <optional>
#include <string>
#include <sys/stat.h>

#include "platform/attributes.h"
#include "platform/posix/entry_calls.h"
#include "platform/result.h"

namespace tolvane::platform::posix {

// How a store reaches one entry: reads through the folder's handle and the
// entry's name, or through the entry's own O_PATH handle once it is open for
// changes (which every write needs).
struct EntryRef {
    EntryCalls& calls;
    int folderFd = -1;
    const char* name = nullptr;  // NUL-terminated, in the folder
    EntryHandle handle;          // fd -1 until opened for changes
    const struct stat& st;       // as the entry was found
};

// What a store holds for an entry: its word and, where the store keeps more
// than the word, the value as read, so that a failed change can put it back.
struct Stored {
    AttributeWord bits = 0;
    std::optional<std::string> raw;
};

// Where a file system keeps the four DOS flags of its entries.
class AttributeStore {
public:
    enum class Kind { kDosAttrib, kFat, kNtfs, kCifs };

    virtual ~AttributeStore() = default;
    virtual Kind kind() const = 0;

    // The flags as stored; an entry without any stored value has none.
    virtual Result<Stored> read(const EntryRef& entry) const = 0;

    // Makes the entry's four flags `target` (other stored bits stay as
    // `before` had them) and reads them back: what the file system does not
    // keep is a failure. Needs entry.handle. On a failure everything this
    // call changed is put back, as far as the file system lets; on success
    // the result is what is stored now and `mode` the entry's mode now.
    virtual Result<Stored> change(const EntryRef& entry, const Stored& before, AttributeWord target,
                                  bool dotName, mode_t& mode) const = 0;

    // The extended attribute the store keeps the flags in, whose bytes an
    // undo puts back (Stored::raw); nullptr where the flags are the file
    // system's own.
    virtual const char* valueName() const { return nullptr; }
    // The attribute word a value of valueName() holds; nullopt for a value
    // in a form the store does not know.
    virtual std::optional<AttributeWord> bitsOf(const std::string& value) const {
        static_cast<void>(value);
        return std::nullopt;
    }

    // Makes the stored value exactly `value` (nullopt: none) and the entry's
    // mode `target`, in an order that works for the owner of a write-protected
    // entry, and reads the value back: a value not kept byte for byte is a
    // failure. Needs entry.handle; `now` is what is stored now. On success
    // the result is what is stored now; `mode` is the entry's mode now, on a
    // failure too.
    virtual Result<Stored> restore(const EntryRef& entry, const Stored& now,
                                   const std::optional<std::string>& value, mode_t target,
                                   mode_t& mode) const;
};

// Read-only as the mode says it: a file nobody may write to.
bool modeSaysReadOnly(mode_t mode);

// The four flags a reader sees: the stored ones, read-only also from the
// mode, hidden also from a name beginning with a dot.
AttributeWord shownFlags(AttributeWord stored, mode_t mode, bool dotName);

// The store of each kind; they keep no state.
const AttributeStore& attributeStore(AttributeStore::Kind kind);

// The value of the xattr, or nullopt when the entry has none or the file
// system keeps none.
Result<std::optional<std::string>> readXattr(const EntryRef& entry, const char* attribute);

}  // namespace tolvane::platform::posix
