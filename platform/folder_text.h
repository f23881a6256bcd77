#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/folder_table.h"

namespace tolvane::platform {

// The display text of folders met one after the other, as an intake or a run
// meets them: from the folder met last, a folder next to it costs only the
// names that differ, so that walking a tree thousands of levels deep stays
// linear. Valid for one intake or run (the table must not be cleared meanwhile).
class FolderTextCache {
public:
    explicit FolderTextCache(const FolderTable& folders) : m_folders(folders) {}

    // The folder's full path as UTF-8 for the user's eyes, with a separator
    // at the end: what an entry's name is appended to.
    const std::string& displayPrefix(FolderId folder);

private:
    const FolderTable& m_folders;
    std::string m_text;                                 // the last folder's prefix
    std::vector<FolderId> m_chain;                      // from its anchor down to it
    std::vector<std::size_t> m_lengths;                 // m_text's length after each of m_chain
    std::unordered_map<FolderId, std::size_t> m_place;  // index in m_chain
};

}  // namespace tolvane::platform
