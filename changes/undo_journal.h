#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/apply_plan.h"
#include "platform/file_system.h"
#include "platform/folder_table.h"
#include "platform/state_files.h"

namespace tolvane::changes {

// One entry of a run as its journal holds it.
struct JournalEntry {
    platform::FolderId folder = platform::kNoFolder;  // in JournalContents::folders
    platform::PathString name;
    platform::EntryKind kind = platform::EntryKind::kFile;
    platform::EntryState before;
    std::optional<platform::EntryState> after;  // missing when the run was stopped before it was written
};

// A run's journal as read back.
struct JournalContents {
    ApplyPlan plan;
    std::int64_t started = 0;                 // seconds since 1970 UTC
    std::optional<std::int64_t> writtenTime;  // the last-write time the run wrote, when it wrote times
    platform::FolderTable folders;            // with each folder's identity where the run recorded it
    std::vector<JournalEntry> entries;        // in the order the run reached them
    bool finished = false;                    // the run came to its end (else it was stopped)
};

// Reads a journal, of this version or the one before (whose states hold no
// stored value and whose folders no identity). A torn or damaged tail (a
// crash while it was written) ends it: everything before counts. Nullopt
// when not even the head is one. The folders' identities are set in the
// table, so that a pass over it refuses a folder swapped since.
std::optional<JournalContents> readJournal(std::string_view bytes);

// The largest journal read back: a million entries with long names.
inline constexpr std::size_t kJournalLimit = std::size_t{1} << 30;

// A file name is a journal's.
bool isJournalName(const std::string& name);

// Writes a run's journal ahead of the run: an entry is recorded, and the
// record made durable, before the entry is changed, so that a crash or a
// kill in the middle loses nothing that was changed. Records are buffered and
// made durable a batch at a time (the caller commits before changing a batch,
// or syncs one batch while it changes the one before).
class JournalWriter {
public:
    // Starts a new journal in `files`, keeping the `keep` newest in all.
    static platform::Result<std::unique_ptr<JournalWriter>> start(platform::StateFiles& files,
                                                                  const ApplyPlan& plan,
                                                                  std::optional<std::int64_t> writtenTime,
                                                                  std::int64_t started,
                                                                  std::size_t keep = 10);

    // The entry before the run changes it; its folders are recorded first,
    // once, with the identities `folders` holds for them.
    void before(std::uint32_t sequence, const platform::FolderTable& folders, platform::FolderId folder,
                platform::NameView name, platform::EntryKind kind, const platform::EntryState& state);
    // The entry after the run changed it.
    void after(std::uint32_t sequence, const platform::EntryState& state);
    // Writes what is buffered and returns once it is on the medium.
    platform::Status commit();
    // The two halves of commit(): hands what is buffered to the system; and
    // returns once all handed over is on the medium. sync() may run on
    // another thread while records are added, never beside write().
    platform::Status write();
    platform::Status sync();
    // Ends the journal (`finished`: the run came to its end). A journal that
    // recorded no entry is removed again.
    platform::Status finish(bool finished);

    const std::string& name() const { return m_name; }

private:
    JournalWriter(platform::StateFiles& files, std::string name,
                  std::unique_ptr<platform::StateFiles::Writer> writer)
        : m_files(files), m_name(std::move(name)), m_writer(std::move(writer)) {}
    void folder(const platform::FolderTable& folders, platform::FolderId id);

    platform::StateFiles& m_files;
    std::string m_name;
    std::unique_ptr<platform::StateFiles::Writer> m_writer;
    std::string m_buffer;
    std::vector<bool> m_folderWritten;  // by the run's folder id
    bool m_anyEntry = false;
};

}  // namespace tolvane::changes
