#pragma once

#include <cstddef>
#include <string>

#include "changes/undo_journal.h"
#include "platform/date_time.h"
#include "platform/file_system.h"
#include "platform/state_files.h"
#include "platform/user_interface.h"

namespace tolvane::changes {

// Puts back what the last run changed, from the journal it left: each entry's
// stored flags (byte for byte where recorded), write permission bits and
// last-write time as they were before the run. An entry that has been changed
// since the run (by anyone) is left alone; one that is another file or in
// another folder now fails. Works in the style of a run: progress, hints, a
// question after every failure. The journal is given up when every entry is
// put back or left alone, not before.
class UndoRun {
public:
    enum class Outcome { NothingToUndo, Declined, Finished, Cancelled };

    UndoRun(platform::StatusBar& status, platform::ProgressBar& progress, platform::UserInterface& ui,
            platform::FileSystem& fs, platform::StateFiles& journals,
            const platform::RegionalFormat& regional);

    // Offers to undo the newest journal's run (also one a crash stopped) and,
    // on Yes, undoes it and says how many entries it put back and how many it
    // left alone. The caller refreshes the window afterwards.
    Outcome offerAndRun();

    std::size_t restored() const { return m_restored; }
    std::size_t leftAlone() const { return m_leftAlone; }

private:
    Outcome run(const std::string& name, const JournalContents& journal);

    platform::StatusBar& m_status;
    platform::ProgressBar& m_progress;
    platform::UserInterface& m_ui;
    platform::FileSystem& m_fs;
    platform::StateFiles& m_journals;
    const platform::RegionalFormat& m_regional;
    std::size_t m_restored = 0;
    std::size_t m_leftAlone = 0;
};

// Whether `now` is what the run left in `entry`, or an undo of it stopped
// halfway: the same file, and each part (the stored value or the flags, the
// write bits, the last-write time) as before the run or as the run left it
// (its after-state where the journal has it, else what the plan makes of the
// before-state); the other permission bits as before.
bool isWhatTheRunLeft(const platform::EntryState& now, const JournalEntry& entry,
                      const JournalContents& journal);

}  // namespace tolvane::changes
