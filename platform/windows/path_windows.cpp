#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <windows.h>

#include "platform/path.h"
#include "platform/windows/windows_paths.h"

namespace tolvane::platform {

namespace {

constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// The name in the case-free form that identity and hash both use: the
// system's invariant upper case, as NTFS compares names.
std::wstring upperCase(std::wstring_view name) {
    std::wstring out(name);
    bool ascii = true;
    for (wchar_t& c : out) {
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - (L'a' - L'A'));
        else if (c >= 0x80)
            ascii = false;
    }
    if (ascii || out.empty())
        return out;
    const int length = static_cast<int>(out.size());
    std::wstring mapped(out.size(), L'\0');
    // Simple case mapping keeps the length, so the buffer always fits.
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, out.data(), length, mapped.data(), length,
                        nullptr, nullptr, 0) == length)
        return mapped;
    return out;
}

// Where a path's root ends, the separator that closes it included: "C:\",
// "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\", "\"; "C:" for a
// drive-relative path; nothing for a relative one.
struct Root {
    std::size_t length;
    bool share;  // a network share, whose root is named without the closing separator
};

Root rootOf(std::wstring_view text) {
    // The position after the separator that ends the `count`-th name from `pos`, or the end.
    const auto afterNames = [&](std::size_t pos, int count) {
        for (int i = 0; i < count && pos < text.size(); ++i) {
            while (pos < text.size() && !isSeparator(text[pos]))
                ++pos;
            if (pos < text.size())
                ++pos;
        }
        return pos;
    };
    if (text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\")) {
        if (text.size() >= 8 && upperCase(text.substr(4, 4)) == L"UNC\\")
            return {afterNames(8, 2), true};
        return {afterNames(4, 1), false};  // a drive "C:\" or a volume "Volume{...}\"
    }
    if (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1]))
        return {afterNames(2, 2), true};
    if (text.size() >= 2 && text[1] == L':')
        return {(text.size() >= 3 && isSeparator(text[2])) ? 3u : 2u, false};
    return {(!text.empty() && isSeparator(text[0])) ? 1u : 0u, false};
}

}  // namespace

std::string displayText(const Path& path) {
    return windows::utf8FromWide(path.native());
}

std::string displayText(NameView text) {
    return windows::utf8FromWide(text);
}

bool samePath(const Path& a, const Path& b) {
    return sameText(a.native(), b.native());
}

bool sameText(NameView a, NameView b) {
    if (a.size() != b.size())
        return false;
    return a == b || upperCase(a) == upperCase(b);
}

std::size_t pathHash(const Path& path) {
    return std::hash<std::wstring>{}(upperCase(path.native()));
}

std::uint64_t identityHashAppend(std::uint64_t state, NameView text) {
    const auto append = [&state](wchar_t c) {
        state ^= static_cast<std::uint16_t>(c);
        state *= kFnvPrime;
    };
    // Unit by unit, so that a text hashed in pieces gives what it gives whole;
    // the common all-ASCII name is upper-cased here without a copy.
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; })) {
        for (const wchar_t c : text)
            append((c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - (L'a' - L'A')) : c);
    } else {
        for (const wchar_t c : upperCase(text))
            append(c);
    }
    return state;
}

std::optional<std::pair<PathString, PathString>> splitLastName(const Path& path) {
    std::wstring_view text = path.native();
    const Root root = rootOf(text);
    while (text.size() > root.length && isSeparator(text.back()))
        text.remove_suffix(1);
    if (text.size() <= root.length)
        return std::nullopt;
    std::size_t cut = text.size();
    while (cut > root.length && !isSeparator(text[cut - 1]))
        --cut;
    // A bare name, or one right after a drive letter ("C:name"): it lies in a
    // working folder, not below a folder that can be named.
    if (cut == 0 || !isSeparator(text[cut - 1]))
        return std::nullopt;
    const std::wstring_view name = text.substr(cut);
    // "." and ".." name no entry of their own: the folder they stand for does.
    if (name == L"." || name == L"..") {
        const Path normal = Path(std::wstring(text)).lexically_normal();
        if (normal.native() == text)
            return std::nullopt;
        return splitLastName(normal);
    }
    std::wstring_view folder = text.substr(0, cut);
    // Separators between the folder and the name go; a drive's root keeps its
    // own ("C:" alone is the drive's working folder), a share's does not.
    while (folder.size() > root.length && isSeparator(folder.back()))
        folder.remove_suffix(1);
    if (root.share && folder.size() == root.length)
        folder.remove_suffix(1);
    return std::pair{PathString(folder), PathString(name)};
}

std::optional<Path> pathFromFileUri(std::string_view path, std::optional<std::string_view> otherHost) {
    // file:///C:/x names C:\x; file://server/share/x names \\server\share\x.
    std::string utf8;
    if (otherHost) {
        utf8 = "//";
        utf8.append(*otherHost);
        utf8.append(path);
    } else {
        utf8 = path.size() >= 3 && path[2] == ':' ? path.substr(1) : path;
    }
    // Names are UTF-16: bytes that are no UTF-8 name no file.
    const auto wide = windows::wideFromUtf8(utf8);
    if (!wide)
        return std::nullopt;
    return Path(*wide).make_preferred();
}

PathString joinName(NameView folder, NameView name) {
    PathString out;
    out.reserve(folder.size() + 1 + name.size());
    out.append(folder);
    if (out.empty() || !isSeparator(out.back()))
        out.push_back(L'\\');
    out.append(name);
    return out;
}

}  // namespace tolvane::platform
