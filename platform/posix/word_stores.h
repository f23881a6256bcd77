#pragma once

#include <functional>

#include "platform/posix/attribute_store.h"

namespace tolvane::platform::posix {

// A store that keeps the whole attribute word in one value: changed by
// writing the word with the four flags replaced, then read back; a word the
// file system does not keep is put back.
// The four bytes of a word store's xattr, or no value at all.
Result<std::optional<std::string>> readWordValue(const EntryRef& entry, const char* name);

class WordStore : public AttributeStore {
public:
    Result<Stored> change(const EntryRef& entry, const Stored& before, AttributeWord target, bool dotName,
                          mode_t& mode) const override;

protected:
    // Writes the whole word; 0 or the errno value.
    virtual int writeWord(const EntryRef& entry, AttributeWord word) const = 0;
};

}  // namespace tolvane::platform::posix
