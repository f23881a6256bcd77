#include "worklist/worklist.h"

namespace tolvane::worklist {

namespace {

constexpr const char* kEmptyListHint = "Ziehen Sie die zu bearbeitenden Dateien in die obige Liste ...";

// Restores the default pointer however the pass ends.
class BusyPointer {
public:
    explicit BusyPointer(platform::UserInterface& ui) : m_ui(ui) { m_ui.setBusy(true); }
    ~BusyPointer() { m_ui.setBusy(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    platform::UserInterface& m_ui;
};

}  // namespace

std::string statisticsText(std::size_t entries, std::size_t selected) {
    return std::to_string(entries) + (entries == 1 ? " Datei" : " Dateien") + ", davon " + std::to_string(selected) +
           " ausgewählt";
}

WorkList::WorkList(platform::ListRows& rows, platform::StatusBar& status, platform::ProgressBar& progress,
                   platform::UserInterface& ui, platform::FileSystem& fs)
    : m_rows(rows), m_status(status), m_progress(progress), m_ui(ui), m_fs(fs) {}

Summary WorkList::ChkSituation(bool touchChecked) {
    const BusyPointer busy(m_ui);
    Summary summary;
    summary.entries = m_rows.count();
    for (std::size_t row = 0; row < summary.entries; ++row) {
        const platform::Path& path = m_rows.path(row);
        const bool selected = m_rows.isSelected(row);
        if (selected)
            ++summary.selected;
        // The time first: an entry that is gone fails before its letters are touched.
        auto time = m_fs.readLastWriteTime(path);
        if (!time) {
            m_rows.setFailure(row, time.failure());
            continue;
        }
        auto word = m_fs.readAttributes(path);
        if (!word) {
            m_rows.setFailure(row, word.failure());
            continue;
        }
        m_rows.setFacts(row, word.value(), time.value());
        if (selected) {
            for (std::size_t box = 0; box < kBoxAttributes.size(); ++box) {
                if ((word.value() & kBoxAttributes[box]) != 0)
                    ++summary.attributeCounts[box];
            }
        }
    }

    summary.selection = summary.selected > 0;
    summary.dateFieldsEnabled = summary.selection && touchChecked;
    for (std::size_t box = 0; box < kBoxAttributes.size(); ++box) {
        const std::size_t count = summary.attributeCounts[box];
        if (!summary.selection || count == 0)
            summary.boxes[box] = BoxState::Unchecked;
        else if (count == summary.selected)
            summary.boxes[box] = BoxState::Checked;
        else
            summary.boxes[box] = BoxState::Grey;
    }
    summary.statistics = statisticsText(summary.entries, summary.selected);
    m_status.setPanelText(platform::StatusBar::kStatistics, summary.statistics);
    return summary;
}

void WorkList::ListeSelect(int mode) {
    switch (mode) {
        case 0:
            m_rows.selectNone();
            break;
        case 1:
            m_rows.selectAll();
            break;
        case 2:
            m_rows.invertSelection();
            break;
        default:
            break;
    }
}

void WorkList::ClearAllSelectedItems() { m_rows.removeSelected(); }

void WorkList::UserInfo(const std::string& text) { m_status.setPanelText(platform::StatusBar::kHints, text); }

void WorkList::UserInfoLeereListe() { UserInfo(kEmptyListHint); }

}  // namespace tolvane::worklist
