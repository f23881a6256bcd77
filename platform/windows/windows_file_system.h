#pragma once

#include "platform/file_system.h"

namespace tolvane::platform::windows {

// The FileSystem of Win32: the attribute word as the system keeps it, the
// last-write time through a handle that never blocks others, listings in
// the order the system gives. Paths are UTF-16 from end to end.
class WindowsFileSystem : public FileSystem {
public:
    Result<AttributeWord> readAttributes(const Path& path) override;
    Status writeAttributes(const Path& path, AttributeWord word) override;
    Result<FileTime> readLastWriteTime(const Path& path) override;
    Status writeLastWriteTime(const Path& path, const LocalDateTime& local) override;
    Result<EntryFacts> readFacts(const Path& path) override;
    Result<std::vector<DirEntry>> listFolder(const Path& folder) override;
};

}  // namespace tolvane::platform::windows
