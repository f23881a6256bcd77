#pragma once

#include <array>
#include <string>

#include "changes/date_time_fields.h"
#include "platform/file_system.h"
#include "platform/folder_text.h"
#include "platform/list_rows.h"
#include "platform/user_interface.h"
#include "worklist/worklist.h"

namespace tolvane::changes {

// What one run does to every selected entry, read from the window once at
// its start (its input is dropped while the run goes, so nothing changes).
struct ApplyPlan {
    std::array<worklist::BoxState, 4> boxes{};  // R, A, S, H
    bool touch = false;                         // "Datum und Zeit ändern"
    DateTimeValue when;                         // the date and time to write
};

// The attribute word an entry gets from the one it has: each box that is not
// grey clears its bit, a ticked one sets it again; a grey box keeps the bit
// as it was. The folder and compressed bits are never written back.
platform::AttributeWord newAttributeWord(platform::AttributeWord before,
                                         const std::array<worklist::BoxState, 4>& boxes);

// The "&Start" command: writes the plan to every selected entry of the list,
// last to first, asking after each failure whether to go on. Owns nothing;
// works on what it is given.
class ApplyRun {
public:
    enum class Outcome { Finished, Cancelled };

    ApplyRun(platform::ListRows& rows, platform::StatusBar& status, platform::ProgressBar& progress,
             platform::UserInterface& ui, platform::FileSystem& fs);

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
    void UserInfo(const std::string& text);
    // Applies the plan to one entry; the first failure, if any.
    platform::Status applyEntry(platform::FileSystemPass& pass, platform::FolderTextCache& texts,
                                std::size_t row, const ApplyPlan& plan);

    platform::ListRows& m_rows;
    platform::StatusBar& m_status;
    platform::ProgressBar& m_progress;
    platform::UserInterface& m_ui;
    platform::FileSystem& m_fs;
};

// The failure question of the run for `path`, with the failure's reason and code.
std::string failureQuestion(const platform::Path& path, const platform::Failure& failure);

}  // namespace tolvane::changes
