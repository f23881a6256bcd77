#include "changes/undo_run.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "changes/apply_plan.h"
#include "changes/apply_run.h"
#include "changes/changes_texts.h"
#include "platform/busy_pointer.h"
#include "platform/folder_text.h"

namespace tolvane::changes {

namespace {

constexpr std::chrono::milliseconds kRepaintInterval{30};

}  // namespace

bool isWhatTheRunLeft(const platform::EntryState& now, const JournalEntry& entry,
                      const JournalContents& journal) {
    if (entry.after)
        return now == *entry.after;
    // Stopped before the after-state was written, maybe between the time and
    // the flags, or in the middle of the flags (several entries are written
    // at once): each is as before or as the plan makes it. (The permission
    // bits follow the flags; they are not asked.)
    const platform::EntryState& before = entry.before;
    const platform::AttributeWord planned =
        newAttributeWord(before.flags, journal.plan.boxes) & platform::attr::kChangeable;
    const bool touched = journal.plan.touch && journal.writtenTime && !platform::showsAsFolder(entry.kind);
    const auto planOrBefore = [&](platform::AttributeWord flags) {
        return flags == before.flags || flags == planned;
    };
    // Stopped while the owner's write bit was lent to change the stored
    // flags of a write-protected file: read-only shows as cleared.
    constexpr std::uint32_t kOwnerWrite = 0200;
    const bool lentWriteBit = now.mode == (before.mode | kOwnerWrite) && now.mode != before.mode;
    const bool flagsOk =
        planOrBefore(now.flags) || (lentWriteBit && planOrBefore(now.flags | platform::attr::kReadOnly));
    const bool timeOk = (now.seconds == before.seconds && now.nanoseconds == before.nanoseconds) ||
                        (touched && now.seconds == *journal.writtenTime && now.nanoseconds == 0);
    return now.sameFile(before) && flagsOk && timeOk;
}

UndoRun::UndoRun(platform::StatusBar& status, platform::ProgressBar& progress, platform::UserInterface& ui,
                 platform::FileSystem& fs, platform::StateFiles& journals,
                 const platform::RegionalFormat& regional)
    : m_status(status),
      m_progress(progress),
      m_ui(ui),
      m_fs(fs),
      m_journals(journals),
      m_regional(regional) {}

UndoRun::Outcome UndoRun::offerAndRun() {
    // The newest journal that holds an entry; damaged ones are passed over.
    std::vector<std::string> names;
    if (const auto listed = m_journals.list()) {
        for (const std::string& name : listed.value()) {
            if (isJournalName(name))
                names.push_back(name);
        }
    }
    std::sort(names.rbegin(), names.rend());
    for (const std::string& name : names) {
        const auto bytes = m_journals.read(name, kJournalLimit);
        if (!bytes)
            continue;
        auto journal = readJournal(bytes.value());
        if (!journal || journal->entries.empty())
            continue;
        const std::string offer = texts::undoOffer(
            m_regional.dateTimeText(platform::FileTime{std::chrono::seconds{journal->started}}),
            journal->entries.size(), journal->finished);
        if (!m_ui.askQuestion(offer))
            return Outcome::Declined;
        return run(name, *journal);
    }
    m_ui.showMessage(texts::kNothingToUndo, platform::UserInterface::Icon::Information);
    return Outcome::NothingToUndo;
}

UndoRun::Outcome UndoRun::run(const std::string& name, const JournalContents& journal) {
    const std::size_t count = journal.entries.size();
    m_progress.setMinimum(0);
    m_progress.setValue(0);
    m_progress.setMaximum(static_cast<std::int64_t>(count));
    platform::BusyPointer busy(m_ui);
    const auto pass = m_fs.beginPass(journal.folders);
    platform::FolderTextCache folderTexts(journal.folders);
    m_restored = 0;
    m_leftAlone = 0;

    Outcome outcome = Outcome::Finished;
    auto lastRepaint = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        const JournalEntry& entry = journal.entries[i];
        m_progress.setValue(static_cast<std::int64_t>(i));
        if (const auto now = std::chrono::steady_clock::now(); now - lastRepaint >= kRepaintInterval) {
            m_ui.repaintOnly();
            lastRepaint = now;
        }
        m_status.setPanelText(
            platform::StatusBar::kHints,
            texts::kApplying + folderTexts.displayPrefix(entry.folder) + platform::displayText(entry.name));
        platform::Status status;
        auto opened = pass->open(entry.folder, entry.name, entry.kind);
        if (!opened) {
            status = opened.failure();
        } else {
            const platform::EntryState now = opened.value()->state();
            if (now.sameFile(entry.before) && now == entry.before) {
                ++m_restored;  // as it was before the run already
            } else if (isWhatTheRunLeft(now, entry, journal)) {
                status = opened.value()->restore(entry.before);
                if (status)
                    ++m_restored;
            } else {
                ++m_leftAlone;
            }
        }
        if (!status &&
            !m_ui.askYesNo(failureQuestion(
                platform::Path(journal.folders.entryPath(entry.folder, entry.name)), status.failure()))) {
            outcome = Outcome::Cancelled;
            break;
        }
    }

    m_status.setPanelText(platform::StatusBar::kHints,
                          outcome == Outcome::Finished ? texts::kFinished : texts::kCancelled);
    m_progress.setValue(0);
    m_ui.repaintOnly();
    busy.release();
    // Undone whole: the journal has done its work, and the run before becomes the last one.
    if (outcome == Outcome::Finished)
        m_journals.remove(name);
    m_ui.showMessage(texts::undoSummary(m_restored, m_leftAlone), platform::UserInterface::Icon::Information);
    return outcome;
}

}  // namespace tolvane::changes
