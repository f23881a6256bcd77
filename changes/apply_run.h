#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "changes/apply_plan.h"
#include "changes/date_time_fields.h"
#include "changes/undo_journal.h"
#include "platform/file_system.h"
#include "platform/folder_text.h"
#include "platform/list_rows.h"
#include "platform/state_files.h"
#include "platform/user_interface.h"
#include "worklist/row_pool.h"
#include "worklist/worklist.h"

namespace tolvane::changes {

// The "&Start" command: writes the plan to every selected entry of the list,
// last to first, asking after each failure whether to go on. Owns nothing;
// works on what it is given.
class ApplyRun {
public:
    enum class Outcome { Finished, Cancelled };

    // With `journals`, every run keeps an undo journal there; a run whose
    // journal cannot be written changes nothing.
    ApplyRun(platform::ListRows& rows, platform::StatusBar& status, platform::ProgressBar& progress,
             platform::UserInterface& ui, platform::FileSystem& fs, platform::StateFiles* journals = nullptr);

    // Entries opened ahead of the run and journalled together, at most: one
    // sync of the journal per batch. (Measured: smaller batches cost more in
    // syncs than the larger ones lose in the caches.)
    static constexpr std::size_t kBatch = 4096;
    // Entries written ahead at once by the threads (on a share, or a long
    // list): enough for them to overlap their waits, few enough that the
    // window answers in between.
    static constexpr std::size_t kWriteAhead = 256;

    // Runs once over the whole list. The progress bar counts every entry (0
    // for the first handled, never full, 0 again at the end); the hint names
    // the entry being worked on, then "Fertig" or "Abgebrochen". Per selected
    // entry, through one handle: the word is read once, the time written
    // first (files only), then the new word; a failed time does not stop the
    // attributes. Any failure of an entry asks Yes (go on) or No (stop). The
    // window keeps painting but takes no input other than the answer. The
    // caller refreshes the window afterwards.
    Outcome SetNewAttributes(const ApplyPlan& plan);

private:
    // An entry opened ahead of the run; with threads perhaps written ahead too.
    struct Ahead {
        std::size_t row;
        std::uint32_t sequence;
        platform::Result<std::unique_ptr<platform::OpenEntry>> entry;
        std::optional<platform::Status> written;  // set once written ahead
        platform::EntryState before;              // what it held before, once written ahead
    };

    void UserInfo(const std::string& text);
    // Lets the window paint if it has not for a while.
    void paintNowAndThen();
    // Opens the entries of `rows` into `opened`, in the same order; by
    // `openers` when given, else one after the other through `pass`.
    void openAll(const std::vector<std::size_t>& rows, platform::FileSystemPass& pass,
                 worklist::RowPool* openers,
                 std::vector<platform::Result<std::unique_ptr<platform::OpenEntry>>>& opened);
    // Applies the plan to one entry, or takes what writing it ahead gave;
    // names it in the hint; the first failure, if any.
    platform::Status applyEntry(Ahead& item, platform::FolderTextCache& folderTexts, const ApplyPlan& plan,
                                JournalWriter* journal);
    // The time, then the word; touches nothing but the entry.
    static platform::Status writeEntry(platform::OpenEntry& entry, const ApplyPlan& plan);
    // Writes the first entries of `ahead`, of the `durable` first, by many threads at once.
    static void writeAhead(std::deque<Ahead>& ahead, std::size_t durable, const ApplyPlan& plan,
                           worklist::RowPool& writers);
    // Closes `entries` by many threads at once and empties it.
    static void closeAll(std::vector<std::unique_ptr<platform::OpenEntry>>& entries,
                         worklist::RowPool& closers);
    // Puts back the entries of `ahead` that were written ahead; says which could not be.
    void putBack(std::deque<Ahead>& ahead, worklist::RowPool* writers, JournalWriter* journal);

    platform::ListRows& m_rows;
    platform::StatusBar& m_status;
    platform::ProgressBar& m_progress;
    platform::UserInterface& m_ui;
    platform::FileSystem& m_fs;
    platform::StateFiles* m_journals;
    std::chrono::steady_clock::time_point m_lastRepaint;
};

// The message when the undo journal in `folder` cannot be written.
std::string journalFailureText(const platform::Path& folder, const platform::Failure& failure);

// The failure question of the run for `path`, with the failure's reason and code.
std::string failureQuestion(const platform::Path& path, const platform::Failure& failure);

}  // namespace tolvane::changes
