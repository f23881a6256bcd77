#include "platform/folder_text.h"

namespace tolvane::platform {

namespace {

const std::string kSeparator(1, static_cast<char>(Path::preferred_separator));

void appendFolder(std::string& text, NameView name) {
    text += displayText(name);
    if (text.empty() || (text.back() != '/' && text.back() != kSeparator.back()))
        text += kSeparator;
}

}  // namespace

const std::string& FolderTextCache::displayPrefix(FolderId folder) {
    // The folders from `folder` up to the nearest one already in the chain.
    std::vector<FolderId> down;
    FolderId f = folder;
    while (f != kNoFolder && !m_place.contains(f)) {
        down.push_back(f);
        f = m_folders.parent(f);
    }
    // Keep the chain up to the common folder (none: start afresh at the anchor).
    const std::size_t keep = f == kNoFolder ? 0 : m_place.at(f) + 1;
    for (std::size_t i = keep; i < m_chain.size(); ++i)
        m_place.erase(m_chain[i]);
    m_chain.resize(keep);
    m_lengths.resize(keep);
    m_text.resize(keep == 0 ? 0 : m_lengths.back());
    for (auto it = down.rbegin(); it != down.rend(); ++it) {
        appendFolder(m_text, m_folders.name(*it));
        m_place.emplace(*it, m_chain.size());
        m_chain.push_back(*it);
        m_lengths.push_back(m_text.size());
    }
    return m_text;
}

}  // namespace tolvane::platform
