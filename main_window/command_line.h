#pragma once

#include <string>
#include <vector>

#include "platform/path.h"

namespace tolvane::main_window {

// What the command line asks for: `tolvane [PFAD …]`, `--help`, `--version`.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // The paths to take as one drop, absolute, in the order given.
    std::vector<platform::Path> paths;
    // UTF-8: the help or version text, or what is wrong.
    std::string text;
};

// Reads `arguments` (those after the program's name, as the system gave them).
// Options come before "--"; everything else is a path, made absolute against
// `workingDirectory` with absolutePath().
CommandLine parseCommandLine(const std::vector<platform::Path::string_type>& arguments,
                             const platform::Path& workingDirectory);

// `path` as a full path: relative ones against `workingDirectory`; "." parts,
// doubled and trailing separators dropped. Folders named before a ".." are
// resolved through the file system, since a link among them changes where ".."
// leads; the last part is never resolved, so a link named is the link itself.
platform::Path absolutePath(const platform::Path& path, const platform::Path& workingDirectory);

}  // namespace tolvane::main_window
