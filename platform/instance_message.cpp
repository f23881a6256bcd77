/*
 * Encodes the path list into the little-endian message that the header lays out, and decodes it
 * back with strict checks. Each bound, length and path rule is tested before the bytes are used,
 * and a malformed message yields nullopt, never partial paths. Code units are written as
 * sizeof(Unit) bytes, low byte first, so a path round-trips unit for unit.
 */
#include "platform/instance_message.h"

#include <type_traits>

namespace tolvane::platform::instance_message {
namespace {

using Unit = Path::value_type;

// Low byte first: 0x01020304 becomes the bytes 04 03 02 01.
void putU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xffU));
}

// Reads from the highest byte down, each shift making room for the next lower one; the caller must
// ensure four bytes from `at`.
std::uint32_t getU32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The same test guards both ends, so encode() never produces a path that decode() would reject.
bool acceptable(const Path::string_type& native) {
    if (native.empty() || native.size() * sizeof(Unit) > kMaxPathBytes)
        return false;
    if (native.find(Unit{0}) != Path::string_type::npos)
        return false;
    return Path(native).is_absolute();
}

}  // namespace

std::optional<std::string> encode(const std::vector<Path>& paths) {
    if (paths.size() > kMaxPaths)
        return std::nullopt;
    std::string out(kMagic);
    // The placeholder keeps the header at kHeaderSize while the length is still unknown.
    putU32(out, 0);  // the total, filled in at the end
    putU32(out, static_cast<std::uint32_t>(paths.size()));
    for (const Path& path : paths) {
        const Path::string_type& native = path.native();
        if (!acceptable(native))
            return std::nullopt;
        const std::size_t bytes = native.size() * sizeof(Unit);
        // Checked before each path is written, so the message never grows past kMaxMessageBytes,
        // which also keeps the total within a u32.
        if (out.size() + 4 + bytes > kMaxMessageBytes)
            return std::nullopt;
        putU32(out, static_cast<std::uint32_t>(bytes));
        for (const Unit unit : native) {
            const auto value = static_cast<std::make_unsigned_t<Unit>>(unit);
            for (std::size_t i = 0; i < sizeof(Unit); ++i)
                out.push_back(static_cast<char>((value >> (8 * i)) & 0xffU));
        }
    }
    // The final size is written over the placeholder that follows the magic.
    const auto total = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < 4; ++i)
        out[kMagic.size() + i] = static_cast<char>((total >> (8 * i)) & 0xffU);
    return out;
}

std::optional<std::size_t> announcedLength(std::string_view header) {
    if (header.size() < kHeaderSize || header.substr(0, kMagic.size()) != kMagic)
        return std::nullopt;
    const std::size_t total = getU32(header, kMagic.size());
    // A total below the header size could not hold the count, and one above the cap is refused
    // before a reader waits for it.
    if (total < kHeaderSize || total > kMaxMessageBytes)
        return std::nullopt;
    return total;
}

std::optional<std::vector<Path>> decode(std::string_view message) {
    const auto total = announcedLength(message);
    // The announced length must be the whole buffer; a shorter or longer one is refused.
    if (!total || *total != message.size())
        return std::nullopt;
    const std::size_t count = getU32(message, kMagic.size() + 4);
    if (count > kMaxPaths)
        return std::nullopt;
    std::vector<Path> paths;
    std::size_t at = kHeaderSize;
    for (std::size_t n = 0; n < count; ++n) {
        // Subtracting rather than adding cannot wrap, because `at` never passes message.size().
        if (message.size() - at < 4)
            return std::nullopt;
        const std::size_t bytes = getU32(message, at);
        at += 4;
        // A byte count of zero, or one that is not a whole number of units, cannot be a path.
        if (bytes == 0 || bytes % sizeof(Unit) != 0 || bytes > kMaxPathBytes || message.size() - at < bytes)
            return std::nullopt;
        Path::string_type native(bytes / sizeof(Unit), Unit{0});
        for (std::size_t unit = 0; unit < native.size(); ++unit) {
            std::make_unsigned_t<Unit> value = 0;
            for (std::size_t i = 0; i < sizeof(Unit); ++i)
                value = static_cast<std::make_unsigned_t<Unit>>(
                    value |
                    static_cast<std::make_unsigned_t<Unit>>(
                        static_cast<unsigned char>(message[at + unit * sizeof(Unit) + i]) << (8 * i)));
            native[unit] = static_cast<Unit>(value);
        }
        at += bytes;
        if (!acceptable(native))
            return std::nullopt;
        paths.emplace_back(std::move(native));
    }
    // Nothing may follow the last path.
    if (at != message.size())
        return std::nullopt;
    return paths;
}

}  // namespace tolvane::platform::instance_message
