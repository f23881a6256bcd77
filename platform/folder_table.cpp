/*
 * Keeps folders as nodes in a vector indexed by FolderId. Each node holds its parent, its own name
 * (an anchor's whole path) and a running hash of its full text plus one separator. A multimap from
 * full-text hash to id finds an existing node, so anchor() and child() return one id for the same
 * text. Children hash by extending their parent's prefix hash, so lookups and comparisons need no
 * path text to be built. Identities sit in a separately allocated, mutex-guarded vector that is
 * grown lazily and that const passes may fill.
 */
#include "platform/folder_table.h"

#include <cassert>
#include <utility>

namespace tolvane::platform {

namespace {

const PathString kSeparator(1, Path::preferred_separator);

// The hash of `text` followed by a separator, unless it ends in one.
std::uint64_t prefixHashOf(std::uint64_t textHash, NameView text) {
    // A root such as "/" already ends in a separator; adding another would hash "/" plus "a" as
    // "//a", not the "/a" that pathText() builds.
    if (!text.empty() && (text.back() == Path::value_type('/') || text.back() == Path::preferred_separator))
        return textHash;
    return identityHashAppend(textHash, kSeparator);
}

}  // namespace

FolderTable::FolderTable() : m_identities(std::make_unique<Identities>()) {}
FolderTable::~FolderTable() = default;
// The moved-from table gets a fresh Identities block, so it keeps a usable mutex rather than a
// null pointer.
FolderTable::FolderTable(FolderTable&& other) noexcept
    : m_nodes(std::move(other.m_nodes)),
      m_index(std::move(other.m_index)),
      m_identities(std::exchange(other.m_identities, std::make_unique<Identities>())) {}
FolderTable& FolderTable::operator=(FolderTable&& other) noexcept {
    m_nodes = std::move(other.m_nodes);
    m_index = std::move(other.m_index);
    // The swap hands the old identities to `other`, whose clear() then empties them along with its
    // moved-from nodes and index.
    m_identities.swap(other.m_identities);
    other.clear();
    return *this;
}

FolderId FolderTable::anchor(NameView path) {
    const std::uint64_t hash = identityHashAppend(kIdentityHashSeed, path);
    // Only anchors match here (parent kNoFolder), so an anchor and a child folder with the same
    // full text get different ids; sameEntry() still treats them as one.
    const FolderId found = find(hash, kNoFolder, path);
    if (found != kNoFolder)
        return found;
    return add(hash, kNoFolder, path, prefixHashOf(hash, path));
}

FolderId FolderTable::child(FolderId parent, NameView name) {
    assert(parent < m_nodes.size());
    // Extending the parent's prefix hash gives the hash of the child's full text: parent "/home"
    // carries the hash of "/home/", and "ann" extends it to that of "/home/ann".
    const std::uint64_t hash = identityHashAppend(m_nodes[parent].prefixHash, name);
    const FolderId found = find(hash, parent, name);
    if (found != kNoFolder)
        return found;
    // A child's prefix hash always adds one separator, unlike an anchor's.
    return add(hash, parent, name, identityHashAppend(hash, kSeparator));
}

FolderId FolderTable::find(std::uint64_t hash, FolderId parent, NameView name) const {
    const auto [first, last] = m_index.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        // Hashes can collide, so each candidate is confirmed by its parent and by its name under
        // sameText()'s rule.
        const Node& node = m_nodes[it->second];
        if (node.parent == parent && sameText(node.name, name))
            return it->second;
    }
    return kNoFolder;
}

FolderId FolderTable::add(std::uint64_t hash, FolderId parent, NameView name, std::uint64_t prefixHash) {
    // kNoFolder itself is reserved, so ids stop one short of the type's maximum.
    assert(m_nodes.size() < kNoFolder);
    const auto id = static_cast<FolderId>(m_nodes.size());
    m_nodes.push_back(Node{parent, PathString(name), prefixHash});
    m_index.emplace(hash, id);
    return id;
}

PathString FolderTable::pathText(FolderId folder) const {
    // Collected leaf first, then joined from the anchor down.
    std::vector<FolderId> chain;
    // For an anchor "/data" with child "a" and grandchild "b", chain holds b, a, then the anchor,
    // and the loop below yields "/data/a/b".
    for (FolderId f = folder; f != kNoFolder; f = m_nodes[f].parent)
        chain.push_back(f);
    std::size_t length = 0;
    for (const FolderId f : chain)
        length += m_nodes[f].name.size() + 1;
    PathString text;
    text.reserve(length);
    text = m_nodes[chain.back()].name;
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
        // joinName's rule, appended in place: a deep folder's text is built once, not once per level.
        if (text.empty() ||
            (text.back() != Path::value_type('/') && text.back() != Path::preferred_separator))
            text.push_back(Path::preferred_separator);
        text.append(m_nodes[*it].name);
    }
    return text;
}

PathString FolderTable::entryPath(FolderId folder, NameView name) const {
    return joinName(pathText(folder), name);
}

bool FolderTable::sameFolder(FolderId a, FolderId b) const {
    // Walks both chains up in step while names match. Differing prefix hashes prove the texts
    // differ. Once either side reaches an anchor, whose name may spell out several levels, only
    // the full texts can decide.
    while (a != b) {
        const Node& x = m_nodes[a];
        const Node& y = m_nodes[b];
        if (x.prefixHash != y.prefixHash)
            return false;
        if (x.parent == kNoFolder || y.parent == kNoFolder)
            return sameText(pathText(a), pathText(b));
        if (!sameText(x.name, y.name))
            return false;
        a = x.parent;
        b = y.parent;
    }
    return true;
}

bool FolderTable::sameEntry(FolderId a, NameView nameA, FolderId b, NameView nameB) const {
    if (a == b)
        return sameText(nameA, nameB);
    // The cheap hash check comes first, then the names, and only then the walk up both folders.
    return entryHash(a, nameA) == entryHash(b, nameB) && sameText(nameA, nameB) && sameFolder(a, b);
}

bool FolderTable::confirmIdentity(FolderId folder, const FolderIdentity& seen) const {
    assert(folder < m_nodes.size());
    const std::lock_guard lock(m_identities->mutex);
    auto& known = m_identities->byFolder;
    // Grown to the node count on first need, since nodes added after the last resize have no slot
    // yet.
    if (known.size() <= folder)
        known.resize(m_nodes.size());
    if (!known[folder]) {
        known[folder] = seen;
        return true;
    }
    // A folder seen with another identity is refused; the identity recorded first is replaced only
    // by setIdentity().
    return *known[folder] == seen;
}

std::optional<FolderIdentity> FolderTable::identity(FolderId folder) const {
    const std::lock_guard lock(m_identities->mutex);
    const auto& known = m_identities->byFolder;
    // A folder with no slot yet has no identity.
    return folder < known.size() ? known[folder] : std::nullopt;
}

void FolderTable::setIdentity(FolderId folder, const FolderIdentity& identity) {
    assert(folder < m_nodes.size());
    const std::lock_guard lock(m_identities->mutex);
    auto& known = m_identities->byFolder;
    if (known.size() <= folder)
        known.resize(m_nodes.size());
    known[folder] = identity;
}

void FolderTable::clear() {
    // Swapping with an empty vector releases the memory, which clear() alone would keep.
    std::vector<Node>().swap(m_nodes);
    m_index.clear();
    const std::lock_guard lock(m_identities->mutex);
    std::vector<std::optional<FolderIdentity>>().swap(m_identities->byFolder);
}

}  // namespace tolvane::platform
