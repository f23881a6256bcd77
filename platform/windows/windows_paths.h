#pragma once

#include <string>

#include "platform/path.h"

namespace tolvane::platform::windows {

// The UTF-16 name to hand to a Win32 call for `path`. A path too long for
// the classic limit becomes its full form with the \\?\ (or \\?\UNC\)
// prefix, so that callers never see the limit; shorter ones stay as given.
std::wstring win32Name(const Path& path);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8FromWide(std::wstring_view wide);

}  // namespace tolvane::platform::windows
