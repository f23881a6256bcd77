#include <functional>
#include <string>
#include <string_view>
#include <windows.h>

#include "platform/path.h"
#include "platform/windows/windows_paths.h"

namespace tolvane::platform {

namespace {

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

}  // namespace

std::string displayText(const Path& path) {
    return windows::utf8FromWide(path.native());
}

bool samePath(const Path& a, const Path& b) {
    const std::wstring& x = a.native();
    const std::wstring& y = b.native();
    if (x.size() != y.size())
        return false;
    return x == y || upperCase(x) == upperCase(y);
}

std::size_t pathHash(const Path& path) {
    return std::hash<std::wstring>{}(upperCase(path.native()));
}

}  // namespace tolvane::platform
