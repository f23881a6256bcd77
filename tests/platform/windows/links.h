#pragma once

#include <string>
#include <vector>

#include "platform/path.h"

namespace tolvane::test {

// Links made for a test, and removed again when the object goes: declare it
// after the TempDir that holds them, since removing a temporary folder would
// follow them. Where the file system keeps reparse points, a folder link is a
// junction and a file link a symbolic link; under Wine, which keeps none, both
// are symbolic links of the host system, made and removed by its own tools
// (Wine's calls on a link act on what it leads to, its removal too).
class Links {
public:
    Links() = default;
    ~Links();
    Links(const Links&) = delete;
    Links& operator=(const Links&) = delete;

    // Makes `link` a link to the folder or file `target`. Empty on success,
    // else why not (Windows makes a file link only in developer mode or with
    // the privilege for it).
    std::string toFolder(const platform::Path& link, const platform::Path& target);
    std::string toFile(const platform::Path& link, const platform::Path& target);

private:
    struct Made {
        platform::Path link;
        bool folder;
    };
    std::vector<Made> m_made;
};

}  // namespace tolvane::test
