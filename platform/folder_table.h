#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/path.h"

namespace tolvane::platform {

using FolderId = std::uint32_t;
inline constexpr FolderId kNoFolder = std::numeric_limits<FolderId>::max();

// Which folder on disk a table's folder was when it was first opened: the
// device and file number (on Windows the volume serial and the file ID).
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t fileId = 0;
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

// The folders the work list's entries lie in; an entry is (folder, name).
// A folder is either an anchor, named by the path the user gave and opened by
// that path (links in it are the user's choice), or a folder reached by its
// name inside another folder of the table (opened from that folder's handle,
// never through a link). Folders are never removed one by one, so ids stay
// valid until clear().
//
// Each folder also keeps the identity it had when a pass first opened it
// (normally the intake that listed it): a later pass that finds another
// folder under the same name (swapped, or a link put in its place) refuses
// it. Identities may be confirmed from several threads at once.
class FolderTable {
public:
    FolderTable();
    ~FolderTable();
    FolderTable(FolderTable&&) noexcept;
    FolderTable& operator=(FolderTable&&) noexcept;

    // The anchor for `path`; the same id for the same path text.
    FolderId anchor(NameView path);
    // The folder `name` inside `parent`; the same id for the same pair.
    FolderId child(FolderId parent, NameView name);

    std::size_t size() const { return m_nodes.size(); }
    bool isAnchor(FolderId folder) const { return m_nodes[folder].parent == kNoFolder; }
    // kNoFolder for an anchor.
    FolderId parent(FolderId folder) const { return m_nodes[folder].parent; }
    // An anchor's whole path, else the folder's own name.
    NameView name(FolderId folder) const { return m_nodes[folder].name; }

    // The folder's full path text, and that of an entry inside it.
    PathString pathText(FolderId folder) const;
    PathString entryPath(FolderId folder, NameView name) const;

    // identityHashAppend() of the entry's full path text, computed from the
    // folder's without building the text.
    std::uint64_t entryHash(FolderId folder, NameView name) const {
        return identityHashAppend(m_nodes[folder].prefixHash, name);
    }
    // True iff both entries have the same full path text (under samePath's rule).
    bool sameEntry(FolderId a, NameView nameA, FolderId b, NameView nameB) const;

    // True iff `seen` is the folder's identity: recorded now when the
    // folder has none yet, else compared with the one recorded.
    bool confirmIdentity(FolderId folder, const FolderIdentity& seen) const;
    // The identity recorded for the folder, if any.
    std::optional<FolderIdentity> identity(FolderId folder) const;
    // Records the identity of a folder read back from elsewhere (a journal);
    // later passes compare with it.
    void setIdentity(FolderId folder, const FolderIdentity& identity);

    void clear();

private:
    struct Node {
        FolderId parent;
        PathString name;
        // The hash of the folder's full text followed by one separator (none
        // added where the text ends in one already, as a root does).
        std::uint64_t prefixHash;
    };
    bool sameFolder(FolderId a, FolderId b) const;
    FolderId find(std::uint64_t hash, FolderId parent, NameView name) const;
    FolderId add(std::uint64_t hash, FolderId parent, NameView name, std::uint64_t prefixHash);

    std::vector<Node> m_nodes;
    // By the hash of the folder's own full text.
    std::unordered_multimap<std::uint64_t, FolderId> m_index;

    // Apart from the nodes, since passes on worker threads record them.
    struct Identities {
        std::mutex mutex;
        std::vector<std::optional<FolderIdentity>> byFolder;
    };
    std::unique_ptr<Identities> m_identities;
};

}  // namespace tolvane::platform
