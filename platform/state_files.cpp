/*
 * Accepts only nonempty names of ASCII letters, digits, "-", "_" and ".", other than "." and "..",
 * so no name can leave the folder.
 */
#include "platform/state_files.h"

namespace tolvane::platform {

bool isPlainStateName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace tolvane::platform
