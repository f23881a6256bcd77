#include "worklist/worklist.h"

#include "platform/busy_pointer.h"

namespace tolvane::worklist {

namespace {

constexpr const char* kEmptyListHint = "Ziehen Sie die zu bearbeitenden Dateien in die obige Liste ...";
constexpr const char* kNoFileNames = "Bitte nur Datei- und Verzeichnisnamen in die Liste ziehen.";
constexpr const char* kFilling = "Die Liste wird aufgefüllt: ";
constexpr const char* kIntakeDone = "Eintragung beendet";
constexpr std::uint16_t kYieldEvery = 64;

bool hasQuestionMark(const platform::Path& path) {
    return path.native().find(platform::Path::value_type('?')) != platform::Path::string_type::npos;
}

// A network path (two leading separators) that is more than a bare root.
bool isNetworkFolder(const platform::Path& path) {
    const auto& text = path.native();
    const auto separator = platform::Path::preferred_separator;
    return text.size() > 2 && text[0] == separator && text[1] == separator && path.has_relative_path();
}

bool beginsWithDot(const platform::Path& name) {
    const auto& text = name.native();
    return !text.empty() && text.front() == platform::Path::value_type('.');
}

}  // namespace

std::string statisticsText(std::size_t entries, std::size_t selected) {
    return std::to_string(entries) + (entries == 1 ? " Datei" : " Dateien") + ", davon " +
           std::to_string(selected) + " ausgewählt";
}

WorkList::WorkList(platform::ListRows& rows, platform::StatusBar& status, platform::ProgressBar& progress,
                   platform::UserInterface& ui, platform::FileSystem& fs)
    : m_rows(rows), m_status(status), m_progress(progress), m_ui(ui), m_fs(fs) {}

Summary WorkList::ChkSituation(bool touchChecked) {
    const platform::BusyPointer busy(m_ui);
    Summary summary;
    summary.entries = m_rows.count();
    for (std::size_t row = 0; row < summary.entries; ++row) {
        const platform::Path& path = m_rows.path(row);
        const bool selected = m_rows.isSelected(row);
        if (selected)
            ++summary.selected;
        const auto facts = m_fs.readFacts(path);
        if (!facts) {
            m_rows.setFailure(row, facts.failure());
            continue;
        }
        const platform::AttributeWord word = facts.value().attributes;
        m_rows.setFacts(row, word, facts.value().lastWrite);
        if (selected) {
            for (std::size_t box = 0; box < kBoxAttributes.size(); ++box) {
                if ((word & kBoxAttributes[box]) != 0)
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

void WorkList::takeDrop(const std::optional<std::vector<platform::Path>>& names) {
    if (!names) {
        m_ui.showMessage(kNoFileNames, platform::UserInterface::Icon::Information);
        return;
    }
    if (m_intakeRunning)
        return;
    m_intakeRunning = true;
    m_rows.setSorted(false);
    m_progress.setMinimum(0);
    m_progress.setValue(0);
    m_progress.setMaximum(static_cast<std::int64_t>(names->size()));
    m_ui.setBusy(true);

    for (std::size_t i = 0; i < names->size() && !m_stopRequested; ++i) {
        m_progress.setValue(static_cast<std::int64_t>(i + 1));
        const platform::Path& name = (*names)[i];
        if (hasQuestionMark(name)) {
            m_ui.showMessage("Der Verzeichnisname '" + platform::displayText(name) + "'\n" +
                                 "enthält ungültige Zeichen und wird daher nicht berücksichtigt.",
                             platform::UserInterface::Icon::None);
            continue;
        }
        const auto word = m_fs.readAttributes(name);
        if (!word)
            continue;  // vanished since the drop, or unreadable: nothing to list
        const bool folder = (word.value() & platform::attr::kDirectory) != 0;
        const bool link = (word.value() & platform::attr::kReparsePoint) != 0;
        if (!folder || link) {
            AddToList(name, folder);
            continue;
        }
        if (isNetworkFolder(name))
            AddToList(name, true);
        ScanFolder(name, true);
        // The scan results are read once; moving them out keeps a large drop's memory down.
        for (platform::Path::string_type& file : m_foundFiles) {
            if (m_stopRequested)
                break;
            AddToList(platform::Path(std::move(file)), false);
        }
        for (platform::Path::string_type& folderPath : m_foundFolders) {
            if (m_stopRequested)
                break;
            AddToList(platform::Path(std::move(folderPath)), true);
        }
        m_foundFiles.clear();
        m_foundFolders.clear();
    }

    m_progress.setValue(0);
    m_intakeRunning = false;
    if (m_stopRequested) {
        m_ui.setBusy(false);
        return;
    }
    m_rows.setSorted(true);
    UserInfo(kIntakeDone);
    m_ui.setBusy(false);
    if (m_refresh)
        m_refresh();
    else
        ChkSituation(false);
}

void WorkList::AddToList(platform::Path path, std::optional<bool> knownFolder) {
    if (m_rows.contains(path))
        return;
    bool folder = false;
    if (knownFolder) {
        folder = *knownFolder;
    } else {
        const auto word = m_fs.readAttributes(path);
        if (!word)
            return;
        folder = (word.value() & platform::attr::kDirectory) != 0;
    }
    UserInfo(kFilling + platform::displayText(path));
    m_rows.addAtTop(std::move(path), folder);
    m_addCounter = static_cast<std::uint16_t>((m_addCounter + 1) % kYieldEvery);
    if (m_addCounter == 0)
        m_ui.processPendingEvents();
}

void WorkList::ScanFolder(const platform::Path& path, bool topLevel) {
    using Text = platform::Path::string_type;
    if (topLevel) {
        m_foundFiles.clear();
        m_foundFolders.clear();
    }
    // Each level's pending subfolders, entered from the last one listed to the
    // first; a stack of its own instead of recursion, so no depth can overflow.
    std::vector<std::vector<Text>> pending;
    const auto listOne = [this, &pending](const Text& folder) {
        std::vector<Text> subfolders;
        const auto entries = m_fs.listFolder(platform::Path(folder));
        if (entries) {
            Text prefix = folder;
            if (prefix.empty() || prefix.back() != platform::Path::preferred_separator)
                prefix += platform::Path::preferred_separator;
            for (const platform::DirEntry& entry : entries.value()) {
                if (beginsWithDot(entry.name))
                    continue;
                Text full = prefix + entry.name.native();
                if (!entry.isFolder) {
                    m_foundFiles.push_back(std::move(full));
                    continue;
                }
                // A link to a folder is listed, never entered: every scan ends.
                if (!entry.isLink)
                    subfolders.push_back(full);
                m_foundFolders.push_back(std::move(full));
            }
            m_ui.processPendingEvents();
        }
        pending.push_back(std::move(subfolders));
    };

    listOne(path.native());
    while (!pending.empty() && !m_stopRequested) {
        std::vector<Text>& level = pending.back();
        if (level.empty()) {
            pending.pop_back();
            continue;
        }
        const Text next = std::move(level.back());
        level.pop_back();
        listOne(next);
    }
}

void WorkList::Liste_ColumnClick(int position) {
    if (position == m_lastSortColumn) {
        m_rows.setSortOrder(m_rows.sortOrder() == platform::ListRows::SortOrder::Ascending
                                ? platform::ListRows::SortOrder::Descending
                                : platform::ListRows::SortOrder::Ascending);
        return;
    }
    if (position < 1 || position > platform::ListRows::kColumnCount)
        return;
    m_lastSortColumn = position;
    m_rows.setSortKey(static_cast<platform::ListRows::Column>(position - 1));
    m_rows.setSorted(true);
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

void WorkList::ClearAllSelectedItems() {
    m_rows.removeSelected();
}

void WorkList::UserInfo(const std::string& text) {
    m_status.setPanelText(platform::StatusBar::kHints, text);
}

void WorkList::UserInfoLeereListe() {
    UserInfo(kEmptyListHint);
}

}  // namespace tolvane::worklist
