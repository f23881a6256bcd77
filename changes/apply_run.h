#pragma once

#include <functional>

#include "changes/date_time_fields.h"
#include "platform/file_system.h"
#include "platform/list_rows.h"
#include "platform/user_interface.h"
#include "worklist/worklist.h"

namespace tolvane::changes {

// The "&Start" command: writes the attribute boxes, and for files the date and
// time record, to every selected entry of the list, last to first, asking
// after each failure whether to go on. Owns nothing; works on what it is given.
class ApplyRun {
public:
    // What the run reads of the window and what it asks of it.
    struct Controls {
        // The state of attribute box `index` (1 R, 2 A, 3 S, 4 H), read anew for every entry.
        std::function<worklist::BoxState(int index)> attribChk;
        // "Datum und Zeit ändern", read once at the start of the run.
        std::function<bool()> touchChk;
        // The refresh that ends every run, finished or cancelled.
        std::function<void()> chkSituation;
    };

    enum class Outcome { Finished, Cancelled };

    ApplyRun(platform::ListRows& rows, platform::StatusBar& status, platform::ProgressBar& progress,
             platform::UserInterface& ui, platform::FileSystem& fs);

    // Runs once over the whole list. The progress bar counts every entry (0
    // for the first handled, never full, 0 again at the end); the hint names
    // the entry being worked on, then "Fertig" or "Abgebrochen". Per selected
    // entry: the time is written first (files only), then the attribute word
    // with every grey box's bit as read; a failed time does not stop the
    // attributes. Any failure of an entry asks Yes (go on) or No (stop). The
    // window keeps painting but takes no input other than the answer.
    Outcome SetNewAttributes(const Controls& controls, const DateTimeValue& newDateTime);

private:
    void UserInfo(const std::string& text);
    // Applies the boxes and the time to one entry; the first failure, if any.
    platform::Status applyEntry(const platform::Path& path, bool touch, const Controls& controls,
                                const DateTimeValue& newDateTime);

    platform::ListRows& m_rows;
    platform::StatusBar& m_status;
    platform::ProgressBar& m_progress;
    platform::UserInterface& m_ui;
    platform::FileSystem& m_fs;
};

// The failure question of the run for `path`, with the failure's reason and code.
std::string failureQuestion(const platform::Path& path, const platform::Failure& failure);

}  // namespace tolvane::changes
