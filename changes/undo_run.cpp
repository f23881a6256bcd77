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
    const platform::EntryState& before = entry.before;
    if (!now.sameFile(before))
        return false;
    // What the run made of each part: its after-state where the journal has
    // it, else what the plan makes of the before-state (the run was stopped
    // before it wrote the record, maybe between the time and the flags, or
    // in the middle of the flags: several entries are written at once).
    constexpr std::uint32_t kAllWrite = 0222;
    constexpr std::uint32_t kOwnerWrite = 0200;
    const bool touched = journal.plan.touch && journal.writtenTime && !platform::showsAsFolder(entry.kind);
    platform::AttributeWord afterFlags = 0;
    std::uint32_t afterWrite = 0;
    bool timeOk = now.seconds == before.seconds && now.nanoseconds == before.nanoseconds;
    if (entry.after) {
        afterFlags = entry.after->flags;
        afterWrite = entry.after->mode & kAllWrite;
        timeOk =
            timeOk || (now.seconds == entry.after->seconds && now.nanoseconds == entry.after->nanoseconds);
    } else {
        afterFlags = newAttributeWord(before.flags, journal.plan.boxes) & platform::attr::kChangeable;
        // Read-only takes every write bit, and a file without any gets the owner's when it is cleared.
        afterWrite = (afterFlags & platform::attr::kReadOnly) ? 0
                     : (before.mode & kAllWrite) != 0         ? before.mode & kAllWrite
                                                              : kOwnerWrite;
        timeOk = timeOk || (touched && now.seconds == *journal.writtenTime && now.nanoseconds == 0);
    }
    // The permission bits other than the write bits are never changed; the
    // write bits are as before or as after, each perhaps with the owner's
    // lent to change the stored value of a write-protected entry.
    const std::uint32_t write = now.mode & kAllWrite;
    const std::uint32_t beforeWrite = before.mode & kAllWrite;
    const bool modeOk = (now.mode & ~kAllWrite) == (before.mode & ~kAllWrite) &&
                        (write == beforeWrite || write == afterWrite ||
                         write == (beforeWrite | kOwnerWrite) || write == (afterWrite | kOwnerWrite));
    // The stored value, byte for byte, as before or as after; with both
    // recorded it decides the flags together with the write bits.
    const bool valueKept =
        before.value != platform::StoredValue::kNotKept && now.value != platform::StoredValue::kNotKept;
    const bool afterValueKept = entry.after && entry.after->value != platform::StoredValue::kNotKept;
    if (valueKept && afterValueKept)
        return timeOk && modeOk && (now.sameValue(before) || now.sameValue(*entry.after));
    const auto flagsOk = [&](platform::AttributeWord flags) {
        return flags == before.flags || flags == afterFlags;
    };
    // While the owner's write bit is lent, read-only shows as cleared.
    const bool lent = (write & kOwnerWrite) && !((beforeWrite & afterWrite) & kOwnerWrite);
    const bool valueOk = !valueKept || now.sameValue(before) || !entry.after;
    return timeOk && modeOk && valueOk &&
           (flagsOk(now.flags) || (lent && flagsOk(now.flags | platform::attr::kReadOnly)));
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
    // Why the newest journal could not be read, when it could not: said
    // before anything older is offered in its place. (A journal of a run
    // stopped before it recorded any entry changed nothing: passed over.)
    std::string unreadable;
    bool newest = true;
    for (const std::string& name : names) {
        const auto bytes = m_journals.read(name, kJournalLimit);
        if (!bytes) {
            if (newest)
                unreadable = texts::journalUnreadable(platform::displayText(m_journals.folder() / name),
                                                      bytes.failure().reason, bytes.failure().code);
            newest = false;
            continue;
        }
        const auto journal = readJournal(bytes.value());
        if (!journal) {
            if (newest)
                unreadable = texts::journalDamaged(platform::displayText(m_journals.folder() / name));
            newest = false;
            continue;
        }
        if (journal->entries.empty())
            continue;
        std::string offer = texts::undoOffer(
            m_regional.dateTimeText(platform::FileTime{std::chrono::seconds{journal->started}}),
            journal->entries.size(), journal->finished, !unreadable.empty());
        if (!unreadable.empty())
            offer = unreadable + "\n\n" + offer;
        if (!m_ui.askQuestion(offer))
            return Outcome::Declined;
        return run(name, *journal);
    }
    if (!unreadable.empty()) {
        m_ui.showMessage(unreadable + texts::kNothingOlderToUndo, platform::UserInterface::Icon::Stop);
        return Outcome::NothingToUndo;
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
    bool skipped = false;  // an entry failed and the user went on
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
        // Opened only if still of its kind, in a folder that is still the
        // one the run found; restore() checks it is still the same file.
        auto opened = pass->open(entry.folder, entry.name, entry.kind);
        if (!opened) {
            status = opened.failure();
        } else {
            const platform::EntryState now = opened.value()->state();
            if (now.matches(entry.before)) {
                ++m_restored;  // as it was before the run already (or put back by an undo stopped since)
            } else if (isWhatTheRunLeft(now, entry, journal)) {
                status = opened.value()->restore(entry.before);
                if (status)
                    ++m_restored;
            } else {
                ++m_leftAlone;
            }
        }
        if (!status) {
            if (!m_ui.askYesNo(failureQuestion(
                    platform::Path(journal.folders.entryPath(entry.folder, entry.name)), status.failure()))) {
                outcome = Outcome::Cancelled;
                break;
            }
            skipped = true;
        }
    }

    m_status.setPanelText(platform::StatusBar::kHints,
                          outcome == Outcome::Finished ? texts::kFinished : texts::kCancelled);
    m_progress.setValue(0);
    m_ui.repaintOnly();
    busy.release();
    // Undone whole: the journal has done its work, and the run before becomes
    // the last one. An entry that failed and was passed over still needs it.
    if (outcome == Outcome::Finished && !skipped)
        m_journals.remove(name);
    m_ui.showMessage(texts::undoSummary(m_restored, m_leftAlone), platform::UserInterface::Icon::Information);
    return outcome;
}

}  // namespace tolvane::changes
