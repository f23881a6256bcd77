#include "changes/apply_run.h"

#include <chrono>
#include <cstdint>
#include <string>

#include "changes/file_time_stuff.h"
#include "platform/busy_pointer.h"

namespace tolvane::changes {

namespace {

constexpr const char* kHintApplying = "Attribute werden übertragen: ";
constexpr const char* kHintFinished = "Fertig";
constexpr const char* kHintCancelled = "Abgebrochen";

// Often enough for the progress to move smoothly, rare enough to cost nothing.
constexpr std::chrono::milliseconds kRepaintInterval{50};

// Bits the file system reports but never takes back from us.
constexpr platform::AttributeWord kNeverWritten = platform::attr::kDirectory | platform::attr::kCompressed;

}  // namespace

std::string failureQuestion(const platform::Path& path, const platform::Failure& failure) {
    return "Folgendes Objekt ließ sich nicht bearbeiten:\n" + platform::displayText(path) + "\n\nGrund:\n" +
           failure.reason + " (Code " + std::to_string(failure.code) + ")\n\nMöchten Sie fortsetzen?";
}

ApplyRun::ApplyRun(platform::ListRows& rows, platform::StatusBar& status, platform::ProgressBar& progress,
                   platform::UserInterface& ui, platform::FileSystem& fs)
    : m_rows(rows), m_status(status), m_progress(progress), m_ui(ui), m_fs(fs) {}

void ApplyRun::UserInfo(const std::string& text) {
    m_status.setPanelText(platform::StatusBar::kHints, text);
}

platform::AttributeWord newAttributeWord(platform::AttributeWord before,
                                         const std::array<worklist::BoxState, 4>& boxes) {
    platform::AttributeWord word = before;
    for (std::size_t box = 0; box < boxes.size(); ++box) {
        const platform::AttributeWord bit = worklist::kBoxAttributes[box];
        if (boxes[box] != worklist::BoxState::Grey)
            word &= ~bit;
        if (boxes[box] == worklist::BoxState::Checked)
            word |= bit;
    }
    return word & ~kNeverWritten;
}

ApplyRun::Outcome ApplyRun::SetNewAttributes(const ApplyPlan& plan) {
    const std::size_t count = m_rows.count();
    m_progress.setMinimum(0);
    m_progress.setValue(0);
    m_progress.setMaximum(static_cast<std::int64_t>(count));
    platform::BusyPointer busy(m_ui);
    // Neighbours share their folder: the run goes the other way round than
    // the intake, and the pass keeps the folders it opened.
    const auto pass = m_fs.beginPass(m_rows.folders());
    platform::FolderTextCache texts(m_rows.folders());

    Outcome outcome = Outcome::Finished;
    auto lastRepaint = std::chrono::steady_clock::now();
    for (std::size_t i = count; i > 0; --i) {
        const std::size_t row = i - 1;
        m_progress.setValue(static_cast<std::int64_t>(count - i));
        if (const auto now = std::chrono::steady_clock::now(); now - lastRepaint >= kRepaintInterval) {
            m_ui.repaintOnly();
            lastRepaint = now;
        }
        if (!m_rows.isSelected(row))
            continue;
        const platform::Status status = applyEntry(*pass, texts, row, plan);
        if (!status && !m_ui.askYesNo(failureQuestion(m_rows.path(row), status.failure()))) {
            outcome = Outcome::Cancelled;
            break;
        }
    }

    UserInfo(outcome == Outcome::Finished ? kHintFinished : kHintCancelled);
    m_progress.setValue(0);
    // Input that arrived during the last stretch must not act after the run.
    m_ui.repaintOnly();
    return outcome;
}

platform::Status ApplyRun::applyEntry(platform::FileSystemPass& pass, platform::FolderTextCache& texts,
                                      std::size_t row, const ApplyPlan& plan) {
    auto opened = pass.open(m_rows.folder(row), m_rows.name(row), m_rows.kind(row));
    if (!opened)
        return opened.failure();
    platform::OpenEntry& entry = *opened.value();
    const platform::AttributeWord before = entry.facts().attributes;
    UserInfo(kHintApplying + texts.displayPrefix(m_rows.folder(row)) +
             platform::displayText(m_rows.name(row)));

    // The time goes first and without clearing the flags: setting a time needs
    // no write access, and a failure between two steps would otherwise leave
    // the file with its flags lost.
    platform::Status timeStatus;
    if (plan.touch && (before & platform::attr::kDirectory) == 0)
        timeStatus = SetFileDateTime(entry, plan.when);

    const platform::Status attributeStatus = entry.writeAttributes(newAttributeWord(before, plan.boxes));
    // One question per entry: the first failure is the one the user hears of.
    return timeStatus ? attributeStatus : timeStatus;
}

}  // namespace tolvane::changes
