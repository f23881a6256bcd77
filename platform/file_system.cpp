#include "platform/file_system.h"

namespace tolvane::platform {

Result<EntryFacts> FileSystem::readFacts(const Path& path) {
    // The time first: an entry that is gone fails before its flags are read.
    auto time = readLastWriteTime(path);
    if (!time)
        return time.failure();
    auto word = readAttributes(path);
    if (!word)
        return word.failure();
    return EntryFacts{word.value(), time.value()};
}

}  // namespace tolvane::platform
