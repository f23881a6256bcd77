#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/path.h"

namespace tolvane::platform {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0. A
// return of 0 means the first byte starts no valid sequence; `bad` is then
// how many bytes make up its maximal ill-formed subpart, replaced by one
// U+FFFD (the Unicode recommendation).
std::size_t sequenceLength(std::string_view s, std::size_t& bad) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    bad = 1;
    if (lead < 0x80)
        return 1;
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        if (lead == 0xE0)
            lo = 0xA0;  // no overlong forms
        if (lead == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        if (lead == 0xF0)
            lo = 0x90;
        if (lead == 0xF4)
            hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < need; ++i) {
        const unsigned char c = i < s.size() ? byte(i) : 0;
        const bool ok = i == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
        if (i >= s.size() || !ok) {
            bad = i;
            return 0;
        }
    }
    return need;
}

}  // namespace

std::string displayText(const Path& path) {
    return displayText(NameView(path.native()));
}

std::string displayText(NameView in) {
    std::string out;
    out.reserve(in.size());
    std::size_t pos = 0;
    while (pos < in.size()) {
        // Valid text is copied a whole run at a time, not a character at a time.
        std::size_t end = pos;
        std::size_t bad = 0;
        while (end < in.size()) {
            if (static_cast<unsigned char>(in[end]) < 0x80) {
                ++end;
                continue;
            }
            const std::size_t len = sequenceLength(in.substr(end), bad);
            if (len == 0)
                break;
            end += len;
        }
        out.append(in.substr(pos, end - pos));
        if (end < in.size()) {
            out.append(kReplacement);
            end += bad;
        }
        pos = end;
    }
    return out;
}

bool samePath(const Path& a, const Path& b) {
    return a.native() == b.native();
}

bool sameText(NameView a, NameView b) {
    return a == b;
}

std::uint64_t identityHashAppend(std::uint64_t state, NameView text) {
    for (const char c : text) {
        state ^= static_cast<unsigned char>(c);
        state *= 0x100000001b3ull;
    }
    return state;
}

std::optional<std::pair<PathString, PathString>> splitLastName(const Path& path) {
    std::string_view text = path.native();
    while (text.size() > 1 && text.back() == '/')
        text.remove_suffix(1);
    const std::size_t slash = text.rfind('/');
    if (slash == std::string_view::npos || text == "/")
        return std::nullopt;
    const std::string_view name = text.substr(slash + 1);
    // "." and ".." name no entry of their own: the folder they stand for does.
    if (name == "." || name == "..") {
        const Path normal = Path(std::string(text)).lexically_normal();
        if (normal.native() == text)
            return std::nullopt;
        return splitLastName(normal);
    }
    std::string_view folder = text.substr(0, slash);
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder.empty())
        folder = "/";
    return std::pair{PathString(folder), PathString(name)};
}

PathString joinName(NameView folder, NameView name) {
    PathString out;
    out.reserve(folder.size() + 1 + name.size());
    out.append(folder);
    if (out.empty() || out.back() != '/')
        out.push_back('/');
    out.append(name);
    return out;
}

std::optional<Path> pathFromFileUri(std::string_view path, std::optional<std::string_view> otherHost) {
    // Only names on this machine can be opened as they stand.
    if (otherHost)
        return std::nullopt;
    return Path(std::string(path));
}

std::size_t pathHash(const Path& path) {
    return std::hash<std::string>{}(path.native());
}

}  // namespace tolvane::platform
