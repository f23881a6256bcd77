// A cifs mount shows the server's whole word as a host-endian four-byte xattr.
#include <cstring>
#include <string>
#include <utility>

#include "platform/posix/word_stores.h"

namespace tolvane::platform::posix {

namespace {

std::string hostEndian32(std::uint32_t v) {
    std::string out(sizeof v, '\0');
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}

class CifsStore : public WordStore {
public:
    static constexpr const char* kName = "user.cifs.dosattrib";

    Kind kind() const override { return Kind::kCifs; }
    const char* valueName() const override { return kName; }
    std::optional<AttributeWord> bitsOf(const std::string& value) const override {
        std::uint32_t v = 0;
        if (value.size() != sizeof v)
            return std::nullopt;
        std::memcpy(&v, value.data(), sizeof v);
        return v;
    }

    Result<Stored> read(const EntryRef& entry) const override {
        auto raw = readWordValue(entry, kName);
        if (!raw)
            return raw.failure();
        std::uint32_t v = 0;
        if (raw.value())
            std::memcpy(&v, raw.value()->data(), sizeof v);
        return Stored{v, std::move(raw).value()};
    }

protected:
    int writeWord(const EntryRef& entry, AttributeWord word) const override {
        // cifs takes 0 as "leave unchanged"; NORMAL is how no flag at all is said.
        word &= ~attr::kNormal;
        return entry.calls.setXattr(entry.handle, kName, hostEndian32(word != 0 ? word : attr::kNormal));
    }
};

}  // namespace

const AttributeStore& cifsStore() {
    static const CifsStore store;
    return store;
}

}  // namespace tolvane::platform::posix
