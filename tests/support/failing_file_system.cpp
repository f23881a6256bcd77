/*
 * Wraps a real FileSystem so tests can make chosen operations fail on chosen paths and count calls
 * per operation and path. beginPass wraps the real pass in FailingPass, and FailingPass::open
 * wraps each opened entry in FailingEntry. Each wrapped call first asks injected, which counts the
 * call and returns a failure stored by failOn for that operation and path. Otherwise the call goes
 * on to the real object. All passes and entries of one owner share its maps under one mutex and
 * hold it by reference, so the owner must outlive them.
 */
#include "tests/support/failing_file_system.h"

namespace tolvane::test {

using platform::Failure;
using platform::FolderId;
using platform::NameView;
using platform::Path;
using platform::PathString;
using Operation = FailingFileSystem::Operation;

namespace {

// The entry carries the full path text it was opened by, since entry operations are keyed by path
// rather than by folder id.
class FailingEntry : public platform::OpenEntry {
public:
    FailingEntry(FailingFileSystem& owner, PathString path, std::unique_ptr<platform::OpenEntry> real)
        : m_owner(owner), m_path(std::move(path)), m_real(std::move(real)) {}

    // facts and state are neither counted nor able to fail.
    const platform::EntryFacts& facts() const override { return m_real->facts(); }
    platform::Status writeAttributes(platform::AttributeWord word) override {
        // The hook runs before injection, so it sees every attempt, including those made to fail.
        if (m_owner.beforeWriteAttributes)
            m_owner.beforeWriteAttributes(Path(m_path), word);
        // A copy of the stored failure is returned; the real entry is not touched.
        if (const Failure* failure = m_owner.injected(Operation::kWriteAttributes, m_path))
            return *failure;
        return m_real->writeAttributes(word);
    }
    platform::Status writeLastWriteTime(const platform::LocalDateTime& local) override {
        if (const Failure* failure = m_owner.injected(Operation::kWriteLastWriteTime, m_path))
            return *failure;
        return m_real->writeLastWriteTime(local);
    }
    platform::EntryState state() const override { return m_real->state(); }
    platform::Status restore(const platform::EntryState& earlier) override {
        if (const Failure* failure = m_owner.injected(Operation::kRestore, m_path))
            return *failure;
        return m_real->restore(earlier);
    }

private:
    FailingFileSystem& m_owner;
    PathString m_path;
    std::unique_ptr<platform::OpenEntry> m_real;
};

class FailingPass : public platform::FileSystemPass {
public:
    FailingPass(FailingFileSystem& owner, const platform::FolderTable& folders,
                std::unique_ptr<platform::FileSystemPass> real)
        : m_owner(owner), m_folders(folders), m_real(std::move(real)) {}

    platform::Result<platform::EntryKind> kindOf(FolderId folder, NameView name) override {
        // Keyed by the folder's path joined with the name, the same text a test passes to failOn
        // for that entry.
        if (const Failure* failure = m_owner.injected(Operation::kKindOf, m_folders.entryPath(folder, name)))
            return *failure;
        return m_real->kindOf(folder, name);
    }
    platform::Result<platform::EntryFacts> readFacts(FolderId folder, NameView name,
                                                     platform::EntryKind expected) override {
        // readFacts and open share kReadEntry, so one failOn fails both and the count covers both.
        if (const Failure* failure =
                m_owner.injected(Operation::kReadEntry, m_folders.entryPath(folder, name)))
            return *failure;
        return m_real->readFacts(folder, name, expected);
    }
    platform::Result<std::vector<platform::DirEntry>> listFolder(FolderId folder) override {
        // A listing is keyed by the folder's own path, not by an entry path.
        const PathString path = m_folders.pathText(folder);
        if (const Failure* failure = m_owner.injected(Operation::kListFolder, path))
            return *failure;
        auto entries = m_real->listFolder(folder);
        // afterList runs only on a successful listing and may change the entries before the caller
        // sees them.
        if (!entries || !m_owner.afterList)
            return entries;
        std::vector<platform::DirEntry> list = std::move(entries).value();
        m_owner.afterList(Path(path), list);
        return list;
    }
    platform::Result<std::unique_ptr<platform::OpenEntry>> open(FolderId folder, NameView name,
                                                                platform::EntryKind expected) override {
        PathString path = m_folders.entryPath(folder, name);
        if (const Failure* failure = m_owner.injected(Operation::kReadEntry, path))
            return *failure;
        auto real = m_real->open(folder, name, expected);
        // A failure of the real open passes through unchanged; only a success is wrapped.
        if (!real)
            return real.failure();
        // The explicit unique_ptr of the base type gives the Result the exact type it holds.
        return std::unique_ptr<platform::OpenEntry>(
            std::make_unique<FailingEntry>(m_owner, std::move(path), std::move(real).value()));
    }

    // seemsRemote makes every folder look remote, whatever the real pass says.
    bool remote(FolderId folder) override { return m_owner.seemsRemote || m_real->remote(folder); }

private:
    FailingFileSystem& m_owner;
    // Held by reference, so the folder table must outlive the pass.
    const platform::FolderTable& m_folders;
    std::unique_ptr<platform::FileSystemPass> m_real;
};

}  // namespace

FailingFileSystem::FailingFileSystem(std::unique_ptr<platform::FileSystem> real) : m_real(std::move(real)) {}

void FailingFileSystem::failOn(Operation operation, const Path& path, Failure failure) {
    const std::lock_guard lock(m_mutex);
    // A second failOn for the same operation and path replaces the first. Keys are exact native
    // strings, so another spelling of the same path does not match.
    m_failures[{operation, path.native()}] = std::move(failure);
}

int FailingFileSystem::callCount(Operation operation, const Path& path) const {
    const std::lock_guard lock(m_mutex);
    const auto it = m_calls.find({operation, path.native()});
    // A key never called reads as 0 without being added to the map.
    return it == m_calls.end() ? 0 : it->second;
}

const Failure* FailingFileSystem::injected(Operation operation, const PathString& path) {
    const std::lock_guard lock(m_mutex);
    Key key{operation, path};
    // Counted before the lookup, so a call that is made to fail still counts.
    ++m_calls[key];
    const auto it = m_failures.find(key);
    return it == m_failures.end() ? nullptr : &it->second;
}

std::optional<platform::FileTime> FailingFileSystem::storedTime(const platform::LocalDateTime& local) {
    // Forwarded as is; it is neither counted nor able to fail.
    return m_real->storedTime(local);
}

std::unique_ptr<platform::FileSystemPass> FailingFileSystem::beginPass(const platform::FolderTable& folders) {
    // The real pass is made first, from the same table, and the wrapper keeps it.
    return std::make_unique<FailingPass>(*this, folders, m_real->beginPass(folders));
}

}  // namespace tolvane::test
