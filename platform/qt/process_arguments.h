#pragma once

#include <string>
#include <vector>

#include "platform/path.h"

namespace tolvane::platform {

// The program's arguments after its name, exactly as the system gave them:
// the bytes of `argv` on POSIX (after QApplication took its own options out),
// the UTF-16 command line on Windows. Needs the QApplication on Windows.
std::vector<Path::string_type> processArguments(int argc, char** argv);

// Shows a text of the command line (UTF-8): on the standard output, or the
// standard error when `error`; as a message box where the program has no
// console and that output goes nowhere (a Windows program started from the
// desktop or a command prompt, not redirected).
void writeCommandLineText(const std::string& text, bool error);

}  // namespace tolvane::platform
