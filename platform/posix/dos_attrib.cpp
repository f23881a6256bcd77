#include "platform/posix/dos_attrib.h"

#include <cstddef>
#include <cstdio>

#include "platform/hex_digit.h"

namespace tolvane::platform::posix {

namespace {

// Bits of valid_flags in blobs of version 3 and later.
constexpr std::uint32_t kValidAttrib = 0x1;
constexpr std::uint32_t kValidEaSize = 0x2;
constexpr std::uint32_t kValidSize = 0x4;
constexpr std::uint32_t kValidAllocSize = 0x8;
constexpr std::uint32_t kValidCreateTime = 0x10;
constexpr std::uint32_t kValidChangeTime = 0x20;
// The fields a version 3 blob has room for.
constexpr std::uint32_t kValidInV3 =
    kValidAttrib | kValidEaSize | kValidSize | kValidAllocSize | kValidCreateTime | kValidChangeTime;
constexpr std::uint32_t kValidInV5 = kValidAttrib | kValidCreateTime;

// Samba reads the value into a 256-byte buffer and gives up on a longer one;
// no peer writes more.
constexpr std::size_t kMaxValueSize = 256;

// Bytes after the version/level header, per version.
constexpr std::size_t kInfo1Size = 4 + 4 + 8 + 8 + 8 + 8;
constexpr std::size_t kInfo3Size = 4 + kInfo1Size;
constexpr std::size_t kInfo4Size = 4 + 4 + 8 + 8;
constexpr std::size_t kInfo5Size = 4 + 4 + 8;

// Every field any readable form holds. Fields the form lacks stay zero.
struct Fields {
    std::uint32_t valid = 0;
    AttributeWord attrib = 0;
    std::uint32_t eaSize = 0;
    std::uint64_t size = 0;
    std::uint64_t allocSize = 0;
    std::uint64_t createTime = 0;
    std::uint64_t changeTime = 0;
    std::uint64_t itime = 0;  // version 4 only
};

// A readable stored value taken apart, with where its pieces lie.
struct Decoded {
    int version = 0;  // 0: the bare hex text
    Fields fields;
    std::size_t textSize = 0;   // of a blob's hex text, without its NUL
    std::size_t headerPos = 0;  // a blob's version and level
    std::size_t infoPos = 0;    // a blob's first field
    std::size_t trailing = 0;   // bytes after a blob's fields
};

std::size_t alignUp(std::size_t pos, std::size_t to) {
    return (pos + to - 1) / to * to;
}

// Little-endian reader over a bounded buffer; the caller checks the length first.
class LeReader {
public:
    LeReader(std::string_view data, std::size_t pos) : m_data(data), m_pos(pos) {}

    std::uint64_t take(std::size_t bytes) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            v |= std::uint64_t{static_cast<unsigned char>(m_data[m_pos + i])} << (8 * i);
        m_pos += bytes;
        return v;
    }
    std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::uint64_t u64() { return take(8); }

private:
    std::string_view m_data;
    std::size_t m_pos;
};

// "0x" and hex digits whose number fits 32 bits. Leading zeros are allowed:
// Samba's and Wine's readers take "0x000000026" as 0x26 too.
std::optional<AttributeWord> parseHexText(std::string_view text) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    std::uint64_t word = 0;
    for (char c : text.substr(2)) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        word = (word << 4) | static_cast<std::uint64_t>(d);
        if (word > 0xffffffffULL)
            return std::nullopt;
    }
    return static_cast<AttributeWord>(word);
}

std::string hexText(AttributeWord word) {
    char hex[16];
    const int len = std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(word));
    return std::string(hex, static_cast<std::size_t>(len));
}

void putLe(std::string& out, std::uint64_t v, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void putLeAt(std::string& out, std::size_t pos, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
        out[pos + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

std::optional<Decoded> decode(std::string_view value) {
    if (value.size() > kMaxValueSize)
        return std::nullopt;
    Decoded d;
    const std::size_t nul = value.find('\0');
    // A text alone, or a text whose NUL ends the value: the old hex form.
    if (nul == std::string_view::npos || nul + 1 == value.size()) {
        const auto word = parseHexText(value.substr(0, nul));
        if (!word)
            return std::nullopt;
        d.fields.valid = kValidAttrib;
        d.fields.attrib = *word;
        return d;
    }

    // An NDR blob. Its hex text is informative only; the fields decide.
    d.textSize = nul;
    d.headerPos = alignUp(nul + 1, 2);
    if (d.headerPos + 4 > value.size())
        return std::nullopt;
    LeReader header(value, d.headerPos);
    const std::uint16_t version = header.u16();
    const std::uint16_t level = header.u16();
    if (version != level)
        return std::nullopt;
    d.version = version;
    d.infoPos = alignUp(d.headerPos + 4, 4);

    const std::size_t need = version == 1   ? kInfo1Size
                             : version == 3 ? kInfo3Size
                             : version == 4 ? kInfo4Size
                             : version == 5 ? kInfo5Size
                                            : 0;
    if (need == 0 || d.infoPos > value.size() || value.size() - d.infoPos < need)
        return std::nullopt;
    d.trailing = value.size() - d.infoPos - need;

    LeReader in(value, d.infoPos);
    Fields& f = d.fields;
    if (version == 1) {
        f.attrib = in.u32();
        f.eaSize = in.u32();
        f.size = in.u64();
        f.allocSize = in.u64();
        f.createTime = in.u64();
        f.changeTime = in.u64();
        // Version 1 has no valid flags: its writers filled every field, and
        // Samba takes its create time whenever it is not zero. So a non-zero
        // field counts as set; a zero one is carried over as zero either way.
        f.valid = kValidAttrib | (f.eaSize ? kValidEaSize : 0) | (f.size ? kValidSize : 0) |
                  (f.allocSize ? kValidAllocSize : 0) | (f.createTime ? kValidCreateTime : 0) |
                  (f.changeTime ? kValidChangeTime : 0);
        return d;
    }
    f.valid = in.u32();
    f.attrib = in.u32();
    if (version == 3) {
        f.eaSize = in.u32();
        f.size = in.u64();
        f.allocSize = in.u64();
        f.createTime = in.u64();
        f.changeTime = in.u64();
    } else if (version == 4) {
        f.itime = in.u64();
        f.createTime = in.u64();
    } else {
        f.createTime = in.u64();
    }
    return d;
}

std::string encodeV3(const Fields& f) {
    std::string out = hexText(f.attrib);
    out.push_back('\0');
    out.resize(alignUp(out.size(), 2), '\0');
    putLe(out, 3, 2);  // version
    putLe(out, 3, 2);  // level
    out.resize(alignUp(out.size(), 4), '\0');
    putLe(out, f.valid, 4);
    putLe(out, f.attrib, 4);
    putLe(out, f.eaSize, 4);
    putLe(out, f.size, 8);
    putLe(out, f.allocSize, 8);
    putLe(out, f.createTime, 8);
    putLe(out, f.changeTime, 8);
    return out;
}

// A v3 blob can say all the value says: no bytes after the fields, no valid
// flag without a v3 field behind it. A v4 blob keeps its version for its itime.
bool v3Holds(const Decoded& d) {
    if (d.trailing != 0)
        return false;
    switch (d.version) {
        case 0:
        case 1:
            return true;
        case 3:
            return (d.fields.valid & ~kValidInV3) == 0;
        case 5:
            return (d.fields.valid & ~kValidInV5) == 0;
        default:
            return false;
    }
}

// With `attrib` written, the value would say nothing a missing value does not.
// Fields not marked valid count too: their bytes are kept wherever they are not zero.
bool holdsNothingElse(const Decoded& d, AttributeWord attrib) {
    const Fields& f = d.fields;
    return (attrib & ~attr::kDirectory) == 0 && d.trailing == 0 && (f.valid & ~kValidAttrib) == 0 &&
           f.eaSize == 0 && f.size == 0 && f.allocSize == 0 && f.createTime == 0 && f.changeTime == 0 &&
           f.itime == 0;
}

// The blob laid out with `text` as its hex text and the stored header and
// fields (with what follows them) copied behind it.
std::string relay(std::string_view stored, const Decoded& d, const std::string& text) {
    std::string out = text;
    out.push_back('\0');
    out.resize(alignUp(out.size(), 2), '\0');
    out.append(stored.substr(d.headerPos, 4));
    out.resize(alignUp(out.size(), 4), '\0');
    out.append(stored.substr(d.infoPos));
    return out;
}

// The stored blob with only the attribute word (and its valid flag and the hex
// text) changed; every other byte stays.
std::string patchBlob(std::string_view stored, const Decoded& d, AttributeWord attrib) {
    // Versions 1 and 3 carry the word as text too, and Wine reads only the
    // text; a text someone put into a later version is kept true as well.
    const bool filled = d.version == 1 || d.version == 3 || d.textSize > 0;
    const std::string text = filled ? hexText(attrib) : std::string();

    std::string out;
    std::size_t infoPos = d.infoPos;
    if (text.size() == d.textSize) {
        out.assign(stored);
        out.replace(0, text.size(), text);
    } else {
        out = relay(stored, d, text);
        // A longer text can push the value past the 256 bytes Samba reads. Such
        // a value is far past the 64 bytes Wine reads, and Samba ignores a blob's
        // text, so leaving the text out loses nothing anyone sees.
        if (out.size() > kMaxValueSize)
            out = relay(stored, d, std::string());
        infoPos = out.size() - (stored.size() - d.infoPos);
    }
    if (d.version == 1) {
        putLeAt(out, infoPos, attrib);
    } else {
        putLeAt(out, infoPos, d.fields.valid | kValidAttrib);
        putLeAt(out, infoPos + 4, attrib);
    }
    return out;
}

}  // namespace

std::optional<DosAttrib> parseDosAttrib(std::string_view value) {
    const auto d = decode(value);
    if (!d)
        return std::nullopt;
    DosAttrib info;
    if (d->fields.valid & kValidAttrib)
        info.attributes = d->fields.attrib;
    if (d->fields.valid & kValidCreateTime)
        info.createTime = d->fields.createTime;
    return info;
}

std::string encodeDosAttribV3(const DosAttrib& info) {
    Fields f;
    f.valid = kValidAttrib | (info.createTime ? kValidCreateTime : 0);
    f.attrib = info.attributes;
    f.createTime = info.createTime.value_or(0);
    return encodeV3(f);
}

DosAttribEdit editDosAttrib(std::optional<std::string_view> stored, AttributeWord flags, bool folder) {
    using Kind = DosAttribEdit::Kind;
    const AttributeWord wanted = flags & attr::kChangeable;
    const AttributeWord fresh = wanted | (folder ? attr::kDirectory : 0);
    if (!stored) {
        if (wanted == 0)
            return {};
        Fields f;
        f.valid = kValidAttrib;
        f.attrib = fresh;
        return {Kind::Write, encodeV3(f)};
    }

    const auto d = decode(*stored);
    if (!d)
        return {Kind::Unreadable, {}};
    // A word not marked valid is no word at all: the new one starts afresh.
    const bool counted = (d->fields.valid & kValidAttrib) != 0;
    const AttributeWord current = counted ? d->fields.attrib : 0;
    if ((current & attr::kChangeable) == wanted)
        return {};
    const AttributeWord attrib = counted ? (current & ~attr::kChangeable) | wanted : fresh;

    if (holdsNothingElse(*d, attrib))
        return {Kind::Remove, {}};
    if (v3Holds(*d)) {
        Fields f = d->fields;
        f.valid |= kValidAttrib;
        f.attrib = attrib;
        return {Kind::Write, encodeV3(f)};
    }
    return {Kind::Write, patchBlob(*stored, *d, attrib)};
}

}  // namespace tolvane::platform::posix
