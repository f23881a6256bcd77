/*
 * Reads one entry's facts by asking a short-lived pass first for the entry's kind, then for the
 * facts of that kind.
 */
#include "platform/file_system.h"

namespace tolvane::platform {

Result<EntryFacts> readFactsAt(FileSystem& fileSystem, const Path& path) {
    const auto split = splitLastName(path);
    // ENOENT and ERROR_FILE_NOT_FOUND share the number 2.
    if (!split)
        return Failure{2, texts::kReasonNotFound};
    FolderTable folders;
    const FolderId folder = folders.anchor(split->first);
    // Declared after `folders`, the pass is destroyed first, so the table outlives it as
    // beginPass() requires.
    const auto pass = fileSystem.beginPass(folders);
    const auto kind = pass->kindOf(folder, split->second);
    if (!kind)
        return kind.failure();
    return pass->readFacts(folder, split->second, kind.value());
}

}  // namespace tolvane::platform
