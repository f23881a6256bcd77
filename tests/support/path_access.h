#pragma once

#include <vector>

#include "platform/file_system.h"

namespace tolvane::test {

// One-off calls on the entry at a full path, for tests: each runs its own
// pass with the path's folder as the anchor, the way the program reaches a
// dropped entry. The entry's kind is taken as it is now.
platform::Result<platform::EntryFacts> readFacts(platform::FileSystem& fs, const platform::Path& path);
platform::Result<platform::AttributeWord> readAttributes(platform::FileSystem& fs,
                                                         const platform::Path& path);
platform::Result<platform::FileTime> readLastWriteTime(platform::FileSystem& fs, const platform::Path& path);
platform::Status writeAttributes(platform::FileSystem& fs, const platform::Path& path,
                                 platform::AttributeWord word);
platform::Status writeLastWriteTime(platform::FileSystem& fs, const platform::Path& path,
                                    const platform::LocalDateTime& local);
// The folder at `path`, reached from its own folder without following a link.
platform::Result<std::vector<platform::DirEntry>> listFolder(platform::FileSystem& fs,
                                                             const platform::Path& path);

}  // namespace tolvane::test
