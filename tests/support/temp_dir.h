#pragma once

#include <string_view>

#include "platform/path.h"

namespace tolvane::test {

// A fresh folder under the system's temporary folder, removed with all its
// contents (write-protected ones included) when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const platform::Path& path() const { return m_path; }

    // Creates a file (with `content`) or a folder below the temporary folder,
    // making missing parents; returns its full path.
    platform::Path makeFile(const platform::Path& relative, std::string_view content = {}) const;
    platform::Path makeFolder(const platform::Path& relative) const;

private:
    platform::Path m_path;
};

}  // namespace tolvane::test
