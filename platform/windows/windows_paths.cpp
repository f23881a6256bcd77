#include "platform/windows/windows_paths.h"

#include <windows.h>

namespace tolvane::platform::windows {

namespace {

// Below this length every Win32 call takes the name as it is. (Folders must
// leave room for an 8.3 name below the classic 260.)
constexpr std::size_t kClassicLimit = 248;

bool hasPrefix(std::wstring_view name) {
    return name.starts_with(L"\\\\?\\") || name.starts_with(L"\\\\.\\");
}

// The absolute, normalised form the system itself would resolve `name` to.
std::wstring fullName(const std::wstring& name) {
    // A first call with a zero-size buffer returns the length needed including the terminator, or
    // 0 on failure; in that case the loop is skipped and `name` comes back unchanged.
    DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    for (int attempt = 0; attempt < 3 && size > 0; ++attempt) {
        std::wstring out(size, L'\0');
        const DWORD got = ::GetFullPathNameW(name.c_str(), size, out.data(), nullptr);
        // On success the call returns the length without the terminator, so it is always below
        // `size`. A value at or above `size` is a new required size, which is retried, at most
        // three times in all.
        if (got < size) {
            out.resize(got);
            return out;
        }
        size = got;  // the current folder changed in between; ask again
    }
    return name;
}

}  // namespace

std::wstring win32Name(const Path& path) {
    const std::wstring& name = path.native();
    if (name.size() < kClassicLimit || hasPrefix(name))
        return name;
    std::wstring full = fullName(name);
    // A full name like \\server\share\x loses its two leading backslashes and becomes
    // \\?\UNC\server\share\x. The prefixed form is not normalised again by the system, which is
    // why fullName runs first.
    if (full.starts_with(L"\\\\"))  // \\server\share\...
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::optional<std::wstring> wideFromUtf8(std::string_view utf8) {
    // An empty input returns an empty string straight away, because the converter reports zero
    // characters for it, which would otherwise read as failure.
    if (utf8.empty())
        return std::wstring();
    const int length = static_cast<int>(utf8.size());
    // With MB_ERR_INVALID_CHARS, any invalid sequence makes the call return 0, so bad bytes end in
    // nullopt instead of replacement characters.
    const int needed = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (needed <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), needed) !=
        needed)
        return std::nullopt;
    return wide;
}

std::string utf8FromWide(std::wstring_view wide) {
    std::string out;
    // Each UTF-16 unit yields at least one byte, so the input length is a lower bound for the
    // output.
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            // Worked example: the pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
            // which is written as four bytes below.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(wide[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A high surrogate without a following low one, or a low surrogate on its own, becomes
            // U+FFFD, written as three bytes.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace tolvane::platform::windows
