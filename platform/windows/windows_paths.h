#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/path.h"

namespace tolvane::platform::windows {

// The UTF-16 name to hand to a Win32 call for `path`. A path too long for
// the classic limit becomes its full form with the \\?\ (or \\?\UNC\)
// prefix, so that callers never see the limit; shorter ones stay as given.
std::wstring win32Name(const Path& path);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8FromWide(std::wstring_view wide);

// UTF-8 to UTF-16; nullopt for bytes that are not valid UTF-8.
std::optional<std::wstring> wideFromUtf8(std::string_view utf8);

}  // namespace tolvane::platform::windows
