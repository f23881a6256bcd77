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

ApplyRun::Outcome ApplyRun::SetNewAttributes(const Controls& controls, const DateTimeValue& newDateTime) {
    const std::size_t count = m_rows.count();
    m_progress.setMinimum(0);
    m_progress.setValue(0);
    m_progress.setMaximum(static_cast<std::int64_t>(count));
    platform::BusyPointer busy(m_ui);
    const bool touch = controls.touchChk();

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
        // A copy: the question below runs an event loop.
        const platform::Path path = m_rows.path(row);
        const platform::Status status = applyEntry(path, touch, controls, newDateTime);
        if (!status && !m_ui.askYesNo(failureQuestion(path, status.failure()))) {
            outcome = Outcome::Cancelled;
            break;
        }
    }

    UserInfo(outcome == Outcome::Finished ? kHintFinished : kHintCancelled);
    m_progress.setValue(0);
    // Input that arrived during the last stretch must not act after the run.
    m_ui.repaintOnly();
    busy.release();
    controls.chkSituation();
    return outcome;
}

platform::Status ApplyRun::applyEntry(const platform::Path& path, bool touch, const Controls& controls,
                                      const DateTimeValue& newDateTime) {
    const auto read = m_fs.readAttributes(path);
    if (!read)
        return read.failure();
    UserInfo(kHintApplying + platform::displayText(path));

    // The time goes first and without clearing the flags: setting a time needs
    // no write access, and a failure between two steps would otherwise leave
    // the file with its flags lost.
    platform::Status timeStatus;
    if (touch && (read.value() & platform::attr::kDirectory) == 0)
        timeStatus = SetFileDateTime(m_fs, path, newDateTime);

    platform::AttributeWord word = read.value();
    for (int box = 1; box <= 4; ++box) {
        const worklist::BoxState state = controls.attribChk(box);
        const platform::AttributeWord bit = worklist::kBoxAttributes[static_cast<std::size_t>(box - 1)];
        if (state != worklist::BoxState::Grey)
            word &= ~bit;
        if (state == worklist::BoxState::Checked)
            word |= bit;
    }
    const platform::Status attributeStatus = m_fs.writeAttributes(path, word & ~kNeverWritten);
    // One question per entry: the first failure is the one the user hears of.
    return timeStatus ? attributeStatus : timeStatus;
}

}  // namespace tolvane::changes
