/*
 * Implements the by-path helpers: each splits the path into folder and last name, makes the folder
 * an anchor and defers to the (folder, name) members.
 */
#include "platform/list_rows.h"

#include <cassert>

namespace tolvane::platform {

bool ListRows::containsPath(const Path& path) {
    const auto split = splitLastName(path);
    assert(split);
    return contains(folders().anchor(split->first), split->second);
}

void ListRows::addPath(const Path& path, bool isFolder) {
    const auto split = splitLastName(path);
    assert(split);
    addAtTop(folders().anchor(split->first), split->second, isFolder ? EntryKind::kFolder : EntryKind::kFile);
}

}  // namespace tolvane::platform
