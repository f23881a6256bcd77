// NTFS (ntfs-3g and the kernel's ntfs3) shows the whole word as a big-endian
// four-byte xattr. (Its user.* xattrs are named streams: never written there.)
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/word_stores.h"

namespace tolvane::platform::posix {

namespace {

// Most significant byte first: byte i takes bits 31-8i down to 24-8i, so 0x00000021 becomes the
// four bytes 00 00 00 21.
std::string bigEndian32(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    return out;
}

// Shifts each byte in from the right, undoing bigEndian32; an empty view gives 0.
std::uint32_t fromBigEndian32(std::string_view s) {
    std::uint32_t v = 0;
    for (char c : s)
        v = (v << 8) | static_cast<unsigned char>(c);
    return v;
}

class NtfsStore : public WordStore {
public:
    static constexpr const char* kName = "system.ntfs_attrib_be";

    Kind kind() const override { return Kind::kNtfs; }
    const char* valueName() const override { return kName; }
    std::optional<AttributeWord> bitsOf(const std::string& value) const override {
        // Only a four-byte value is one bigEndian32 could have written; any other length is
        // refused.
        if (value.size() != 4)
            return std::nullopt;
        return fromBigEndian32(value);
    }

    Result<Stored> read(const EntryRef& entry) const override {
        auto raw = readWordValue(entry, kName);
        if (!raw)
            return raw.failure();
        // An absent xattr counts as no flags set, and the absent value itself is kept in Stored,
        // so a later restore can tell absent from present.
        const std::uint32_t bits = raw.value() ? fromBigEndian32(*raw.value()) : 0;
        return Stored{bits, std::move(raw).value()};
    }

protected:
    int writeWord(const EntryRef& entry, AttributeWord word) const override {
        return entry.calls.setXattr(entry.handle, kName, bigEndian32(word));
    }
};

}  // namespace

const AttributeStore& ntfsStore() {
    static const NtfsStore store;
    return store;
}

}  // namespace tolvane::platform::posix
