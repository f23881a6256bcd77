#include "platform/posix/dos_attrib.h"

#include <cstddef>
#include <cstdio>

#include "platform/hex_digit.h"

namespace tolvane::platform::posix {

namespace {

// Bits of valid_flags in blobs of version 3 and later.
constexpr std::uint32_t kValidAttrib = 0x1;
constexpr std::uint32_t kValidCreateTime = 0x10;

// Bytes after the version/level header, per version.
constexpr std::size_t kInfo1Size = 4 + 4 + 8 + 8 + 8 + 8;
constexpr std::size_t kInfo3Size = 4 + kInfo1Size;
constexpr std::size_t kInfo4Size = 4 + 4 + 8 + 8;
constexpr std::size_t kInfo5Size = 4 + 4 + 8;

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
    void skip(std::size_t bytes) { m_pos += bytes; }

private:
    std::string_view m_data;
    std::size_t m_pos;
};

// "0x" and one to eight hex digits, nothing else.
std::optional<AttributeWord> parseHexText(std::string_view text) {
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    AttributeWord word = 0;
    for (char c : text.substr(2)) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        word = (word << 4) | static_cast<AttributeWord>(d);
    }
    return word;
}

void putLe(std::string& out, std::uint64_t v, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

std::optional<DosAttrib> parseDosAttrib(std::string_view value) {
    const std::size_t nul = value.find('\0');
    // A text alone, or a text whose NUL ends the value: the old hex form.
    if (nul == std::string_view::npos || nul + 1 == value.size()) {
        const auto word = parseHexText(value.substr(0, nul));
        if (!word)
            return std::nullopt;
        return DosAttrib{*word, std::nullopt};
    }

    // An NDR blob. Its hex text is informative only; the fields decide.
    std::size_t pos = alignUp(nul + 1, 2);
    if (pos + 4 > value.size())
        return std::nullopt;
    LeReader header(value, pos);
    const std::uint16_t version = header.u16();
    const std::uint16_t level = header.u16();
    if (version != level)
        return std::nullopt;
    pos = alignUp(pos + 4, 4);

    const std::size_t need = version == 1   ? kInfo1Size
                             : version == 3 ? kInfo3Size
                             : version == 4 ? kInfo4Size
                             : version == 5 ? kInfo5Size
                                            : 0;
    if (need == 0 || pos > value.size() || value.size() - pos < need)
        return std::nullopt;

    LeReader in(value, pos);
    if (version == 1)
        return DosAttrib{in.u32(), std::nullopt};

    DosAttrib info;
    const std::uint32_t valid = in.u32();
    const std::uint32_t attrib = in.u32();
    std::uint64_t createTime = 0;
    if (version == 3) {
        in.skip(4 + 8 + 8);  // ea_size, size, alloc_size
        createTime = in.u64();
    } else if (version == 4) {
        in.skip(8);  // itime
        createTime = in.u64();
    } else {
        createTime = in.u64();
    }
    if (valid & kValidAttrib)
        info.attributes = attrib;
    if (valid & kValidCreateTime)
        info.createTime = createTime;
    return info;
}

std::string encodeDosAttribV3(const DosAttrib& info) {
    char hex[16];
    const int len = std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(info.attributes));
    std::string out(hex, static_cast<std::size_t>(len));
    out.push_back('\0');
    out.resize(alignUp(out.size(), 2), '\0');
    putLe(out, 3, 2);  // version
    putLe(out, 3, 2);  // level
    out.resize(alignUp(out.size(), 4), '\0');
    putLe(out, kValidAttrib | (info.createTime ? kValidCreateTime : 0), 4);
    putLe(out, info.attributes, 4);
    putLe(out, 0, 4);  // ea_size
    putLe(out, 0, 8);  // size
    putLe(out, 0, 8);  // alloc_size
    putLe(out, info.createTime.value_or(0), 8);
    putLe(out, 0, 8);  // change_time
    return out;
}

DosAttribEdit editDosAttrib(std::optional<std::string_view> stored, AttributeWord flags, bool folder) {
    flags &= attr::kChangeable;
    std::optional<DosAttrib> info;
    if (stored) {
        info = parseDosAttrib(*stored);
        if (!info)
            return {DosAttribEdit::Kind::Unreadable, {}};
    }
    const AttributeWord old = info ? info->attributes : 0;
    const AttributeWord attrib =
        info ? (old & ~attr::kChangeable) | flags : flags | (folder ? attr::kDirectory : 0);
    if (stored ? attrib == old : flags == 0)
        return {};
    if ((attrib & ~attr::kDirectory) == 0 && !(info && info->createTime))
        return {DosAttribEdit::Kind::Remove, {}};
    return {DosAttribEdit::Kind::Write, encodeDosAttribV3({attrib, info ? info->createTime : std::nullopt})};
}

}  // namespace tolvane::platform::posix
