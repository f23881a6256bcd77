/*
 * Keeps the work list in step with the file system. A drop walks each dropped name and its folders
 * into rows; a refresh reads every row's facts and sums them into box states and statistics; the
 * whole-list commands sort, select and remove rows. BusyState scopes mark the running step, so a
 * drop that comes in during another step is refused. Long loops give the window a turn now and
 * then, and m_stopRequested ends the refresh, drop and scan loops early. Entries that cannot be
 * taken in are counted by noteLeftOut and reported once, after the closing refresh.
 */
#include "worklist/worklist.h"

#include <algorithm>
#include <chrono>

#include "platform/busy_pointer.h"
#include "worklist/fact_reader.h"
#include "worklist/worklist_texts.h"

namespace tolvane::worklist {

namespace {

// AddToList gives the window a turn once every 64 additions: the counter goes 63 + 1, wraps to 0
// through the modulo, and that triggers a turn.
constexpr std::uint16_t kYieldEvery = 64;
// Entries the closing message names; the rest are counted.
constexpr std::size_t kLeftOutShown = 5;

// Names containing '?' are refused before any file system call is made.
bool hasQuestionMark(const platform::Path& path) {
    return path.native().find(platform::Path::value_type('?')) != platform::Path::string_type::npos;
}

// A network path (two leading separators) that is more than a bare root.
bool isNetworkFolder(const platform::Path& path) {
    const auto& text = path.native();
    const auto separator = platform::Path::preferred_separator;
    // The size above 2 rules out a path made only of the two separators, and has_relative_path
    // requires something past the root.
    return text.size() > 2 && text[0] == separator && text[1] == separator && path.has_relative_path();
}

bool beginsWithDot(platform::NameView name) {
    // Dot-named entries are skipped in scans; an empty name never counts as one.
    return !name.empty() && name.front() == platform::Path::value_type('.');
}

// Where a dropped name lies: its folder as an anchor and its last name. A
// root has no folder above it and is its own anchor, with no name.
struct Place {
    platform::FolderId folder;
    platform::PathString name;
};
// A path that splits gives its folder part, anchored in the table, and its last name. A bare name
// such as x is anchored at the working folder ".". A root is anchored as itself with an empty
// name, which the callers read as a folder to scan rather than an entry to list.
Place placeOf(platform::FolderTable& folders, const platform::Path& path) {
    if (const auto split = platform::splitLastName(path))
        return {folders.anchor(split->first), split->second};
    if (!path.has_root_path()) {
        // A bare name lies in the working folder.
        return {folders.anchor(platform::PathString(1, platform::Path::value_type('.'))), path.native()};
    }
    return {folders.anchor(path.native()), {}};
}

}  // namespace

// Names are packed into one shared character buffer. Each Item keeps its offset as a 32-bit value
// and its length as a 16-bit value, so a large scan fills two vectors instead of allocating one
// string per entry.
void FoundList::add(platform::FolderId folder, platform::NameView name, platform::EntryKind kind) {
    m_items.push_back(Item{folder, static_cast<std::uint32_t>(m_names.size()),
                           static_cast<std::uint16_t>(name.size()), kind});
    m_names.insert(m_names.end(), name.begin(), name.end());
}

// Swapping with empty vectors frees the capacity as well, which clear() alone would keep.
void FoundList::clear() {
    std::vector<Item>().swap(m_items);
    std::vector<platform::Path::value_type>().swap(m_names);
}

// An empty string comes back when nothing was left out. Otherwise the message names the kept
// entries and adds a count for the rest: with 8 left out and 5 kept, it is the head, 5 entry lines
// and a line for 3 more.
std::string leftOutMessage(const std::vector<LeftOut>& leftOut, std::size_t count) {
    if (count == 0)
        return {};
    std::string text = texts::leftOutHead(count) + "\n";
    for (const LeftOut& entry : leftOut)
        text += "\n" + texts::leftOutEntry(platform::displayText(entry.path), entry.failure.reason,
                                           entry.failure.code);
    if (count > leftOut.size())
        text += "\n\n" + texts::leftOutMore(count - leftOut.size());
    return text;
}

WorkList::WorkList(platform::ListRows& rows, platform::StatusBar& status, platform::ProgressBar& progress,
                   platform::UserInterface& ui, platform::FileSystem& fs)
    : m_rows(rows), m_status(status), m_progress(progress), m_ui(ui), m_fs(fs) {}

// The busy pointer and the Refreshing step last for the whole call, including the closing box and
// statistics work.
Summary WorkList::ChkSituation(bool touchChecked) {
    const platform::BusyPointer busy(m_ui);
    const BusyState::Scope step(m_busy, Step::Refreshing);
    Summary summary;
    summary.entries = m_rows.count();
    // Read a slice at a time (on a share by many readers at once) and applied
    // in row order; between slices the window keeps answering, so a million
    // rows never freeze it. Nothing can change the list meanwhile: the
    // window takes no input while a step runs.
    FactReader reader(m_fs, m_rows);
    // The step before (a sort, the end of an intake) may have used the
    // window's time already: a long refresh lets it answer first.
    if (summary.entries > kRefreshSlice)
        m_ui.answerWithoutInput();
    auto lastTurn = std::chrono::steady_clock::now();
    for (std::size_t first = 0; first < summary.entries && !m_stopRequested; first += kRefreshSlice) {
        // The last slice takes the remainder: when the entries go 10 past a whole slice, the
        // second read covers 10 rows.
        const std::size_t count = std::min(kRefreshSlice, summary.entries - first);
        const std::vector<FactReader::Facts> facts = reader.read(first, count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t row = first + i;
            const bool selected = m_rows.isSelected(row);
            if (selected)
                ++summary.selected;
            // A failed read stores the failure on the row. The row still counts as selected above
            // but adds no attribute, so a box it would have carried turns Grey rather than
            // Checked.
            if (!facts[i]) {
                m_rows.setFailure(row, facts[i].failure());
                continue;
            }
            const platform::AttributeWord word = facts[i].value().attributes;
            m_rows.setFacts(row, word, facts[i].value().lastWrite);
            if (selected) {
                // Only selected rows add to the counts. Box i later reads the count at index i, so
                // the indexOf order is also the box order.
                for (const platform::Attribute attribute : platform::kAttributes) {
                    if ((word & platform::attributeBit(attribute)) != 0)
                        ++summary.attributeCounts[platform::indexOf(attribute)];
                }
            }
        }
        // The clock is checked only between slices, so the window gets at most one turn per slice.
        // lastTurn is taken again after the turn, so the time the window spent does not count
        // toward the next one.
        if (const auto now = std::chrono::steady_clock::now(); now - lastTurn >= kAnswerEvery) {
            m_ui.answerWithoutInput();
            lastTurn = std::chrono::steady_clock::now();
        }
    }

    // When a stop ended the loop early, the counts cover only the slices that were read, while
    // entries is still the full row count.
    summary.selection = summary.selected > 0;
    summary.dateFieldsEnabled = summary.selection && touchChecked;
    for (std::size_t box = 0; box < summary.boxes.size(); ++box) {
        const std::size_t count = summary.attributeCounts[box];
        // A box is Unchecked when nothing is selected or no selected row carries the attribute,
        // Checked when every selected row does, and Grey otherwise: 2 of 3 gives Grey.
        if (!summary.selection || count == 0)
            summary.boxes[box] = BoxState::Unchecked;
        else if (count == summary.selected)
            summary.boxes[box] = BoxState::Checked;
        else
            summary.boxes[box] = BoxState::Grey;
    }
    summary.statistics = texts::statisticsText(summary.entries, summary.selected);
    m_status.setPanelText(platform::StatusBar::kStatistics, summary.statistics);
    return summary;
}

void WorkList::takeDrop(const std::optional<std::vector<platform::Path>>& names) {
    // A missing name list is reported even while another step runs, because this check comes
    // before the busy check.
    if (!names) {
        m_ui.showMessage(texts::kNoFileNames, platform::UserInterface::Icon::Information);
        return;
    }
    // One step at a time: a drop that arrives while another step runs is refused.
    if (!m_busy.idle())
        return;
    const BusyState::Scope step(m_busy, Step::TakingIn);
    m_leftOut.clear();
    m_leftOutCount = 0;
    // Sorting is off while rows are added, and it is turned back on only when the intake
    // completes.
    m_rows.setSorted(false);
    m_progress.setMinimum(0);
    m_progress.setValue(0);
    // The progress bar counts dropped names, not found entries: each name moves it to i + 1.
    m_progress.setMaximum(static_cast<std::int64_t>(names->size()));
    m_ui.setBusy(true);

    platform::FolderTable& folders = m_rows.folders();
    const auto pass = m_fs.beginPass(folders);
    // The folder texts live only during the intake, so that fillingText can use cached prefixes.
    // They are reset afterwards, so an AddToList outside a drop builds the full path instead.
    m_folderTexts.emplace(folders);
    // Each found list is read once and then released. Files are added before folders because of
    // the order of the two calls below.
    const auto addFound = [this](FoundList& found) {
        for (std::size_t i = 0; i < found.size() && !m_stopRequested; ++i)
            AddToList(found[i].folder, found.name(found[i]), found[i].kind);
        // Read once; released at once, so that a large drop's memory goes down.
        found.clear();
    };
    for (std::size_t i = 0; i < names->size() && !m_stopRequested; ++i) {
        m_progress.setValue(static_cast<std::int64_t>(i + 1));
        const platform::Path& name = (*names)[i];
        if (hasQuestionMark(name)) {
            m_ui.showMessage(texts::invalidName(platform::displayText(name)),
                             platform::UserInterface::Icon::None);
            continue;
        }
        const Place place = placeOf(folders, name);
        platform::FolderId scanned = place.folder;
        // An empty name means a root, which goes straight to the scan.
        if (!place.name.empty()) {
            const auto kind = pass->kindOf(place.folder, place.name);
            if (!kind) {
                noteLeftOut(name, kind.failure());
                continue;
            }
            if (kind.value() != platform::EntryKind::kFolder) {
                AddToList(place.folder, place.name, kind.value());
                continue;
            }
            // A dropped network folder is listed as a row of its own and then scanned; any other
            // dropped folder is scanned only, so just its contents become rows.
            if (isNetworkFolder(name))
                AddToList(place.folder, place.name, platform::EntryKind::kFolder);
            scanned = folders.child(place.folder, place.name);
        }
        ScanFolder(*pass, scanned, true);
        addFound(m_foundFiles);
        addFound(m_foundFolders);
    }

    m_folderTexts.reset();
    m_progress.setValue(0);
    // After a stop, the rows added so far stay, sorting stays off, and no refresh or message
    // follows.
    if (m_stopRequested) {
        m_ui.setBusy(false);
        return;
    }
    m_rows.setSorted(true);
    UserInfo(texts::kIntakeDone);
    m_ui.setBusy(false);
    // A refresh hook, when one is set, runs in place of the plain refresh. The busy state is
    // cleared before either runs.
    if (m_refresh)
        m_refresh();
    else
        ChkSituation(false);
    // Said once, after the list shows what was taken in.
    if (m_leftOutCount > 0)
        m_ui.showMessage(leftOutMessage(m_leftOut, m_leftOutCount),
                         platform::UserInterface::Icon::Information);
}

// Only the first kLeftOutShown paths are kept, but every call raises the count, which
// leftOutMessage uses for the rest line.
void WorkList::noteLeftOut(platform::Path path, const platform::Failure& failure) {
    if (m_leftOut.size() < kLeftOutShown)
        m_leftOut.push_back(LeftOut{std::move(path), failure});
    ++m_leftOutCount;
}

std::string WorkList::fillingText(platform::FolderId folder, platform::NameView name) {
    // Outside an intake there are no cached prefixes, so the full entry path is built through the
    // folder table.
    if (!m_folderTexts)
        return texts::kFilling + platform::displayText(m_rows.folders().entryPath(folder, name));
    return texts::kFilling + m_folderTexts->displayPrefix(folder) + platform::displayText(name);
}

void WorkList::AddToList(platform::FolderId folder, platform::NameView name, platform::EntryKind kind) {
    // A duplicate is skipped silently and is not counted as left out.
    if (m_rows.contains(folder, name))
        return;
    // A name longer than the row limit is noted as left out with the code and reason given here,
    // and it is not listed.
    if (name.size() > platform::ListRows::kMaxNameLength) {
        noteLeftOut(platform::Path(m_rows.folders().entryPath(folder, name)),
                    platform::Failure{36, platform::texts::kReasonNameTooLong});
        return;
    }
    UserInfo(fillingText(folder, name));
    m_rows.addAtTop(folder, name, kind);
    // The counter advances only for names that are really added; duplicates and names that are too
    // long do not count toward a turn.
    m_addCounter = static_cast<std::uint16_t>((m_addCounter + 1) % kYieldEvery);
    if (m_addCounter == 0)
        m_ui.processPendingEvents();
}

void WorkList::AddToList(const platform::Path& path) {
    const Place place = placeOf(m_rows.folders(), path);
    // A root is neither listed nor noted as left out.
    if (place.name.empty())
        return;  // a root is never listed itself
    // Each call opens a pass of its own to ask for the entry's kind.
    const auto kind = m_fs.beginPass(m_rows.folders())->kindOf(place.folder, place.name);
    if (!kind) {
        noteLeftOut(path, kind.failure());
        return;
    }
    AddToList(place.folder, place.name, kind.value());
}

void WorkList::ScanFolder(const platform::Path& path, bool topLevel) {
    const auto pass = m_fs.beginPass(m_rows.folders());
    ScanFolder(*pass, m_rows.folders().anchor(path.native()), topLevel);
}

// topLevel clears both found lists, so a nested call with false adds to what is already found.
void WorkList::ScanFolder(platform::FileSystemPass& pass, platform::FolderId folder, bool topLevel) {
    platform::FolderTable& folders = m_rows.folders();
    if (topLevel) {
        m_foundFiles.clear();
        m_foundFolders.clear();
    }
    // Each level's pending subfolders, entered from the last one listed to the
    // first; a stack of its own instead of recursion, so no depth can overflow.
    std::vector<std::vector<platform::FolderId>> pending;
    const auto listOne = [&](platform::FolderId current) {
        std::vector<platform::FolderId> subfolders;
        // pending grows with the depth of the tree but holds only folder ids. Each level's
        // subfolders are popped from the back, so with subfolders B and C, C and everything below
        // it are listed before B.
        const auto entries = pass.listFolder(current);
        if (entries) {
            for (const platform::DirEntry& entry : entries.value()) {
                if (beginsWithDot(entry.name))
                    continue;
                if (!platform::showsAsFolder(entry.kind)) {
                    m_foundFiles.add(current, entry.name, entry.kind);
                    continue;
                }
                // A link to a folder is listed, never entered: every scan ends.
                if (entry.kind == platform::EntryKind::kFolder)
                    subfolders.push_back(folders.child(current, entry.name));
                m_foundFolders.add(current, entry.name, entry.kind);
            }
            // The window gets a turn once for every folder listed.
            m_ui.processPendingEvents();
        } else {
            // A folder that cannot be listed is noted with its full path. An empty level is still
            // pushed below, and the loop pops it.
            noteLeftOut(platform::Path(folders.pathText(current)), entries.failure());
        }
        pending.push_back(std::move(subfolders));
    };

    listOne(folder);
    // A stop leaves the remaining pending folders unvisited.
    while (!pending.empty() && !m_stopRequested) {
        std::vector<platform::FolderId>& level = pending.back();
        if (level.empty()) {
            pending.pop_back();
            continue;
        }
        const platform::FolderId next = level.back();
        level.pop_back();
        listOne(next);
    }
}

void WorkList::Liste_ColumnClick(int position) {
    // A sort of a long list lets the window answer while it is worked out.
    const BusyState::Scope step(m_busy, Step::Sorting);
    // Clicking the current column flips the order and returns before the range check, leaving the
    // key unchanged.
    if (position == m_lastSortColumn) {
        m_rows.setSortOrder(m_rows.sortOrder() == platform::ListRows::SortOrder::Ascending
                                ? platform::ListRows::SortOrder::Descending
                                : platform::ListRows::SortOrder::Ascending);
        return;
    }
    // Positions count from 1. A position out of range is ignored and does not change the last sort
    // column.
    if (position < 1 || position > platform::kColumnCount)
        return;
    m_lastSortColumn = position;
    // The 1-based position becomes the 0-based column: position 1 is the first column.
    m_rows.setSortKey(static_cast<platform::Column>(position - 1));
    m_rows.setSorted(true);
}

void WorkList::ListeSelect(SelectionMode mode) {
    // There is no default case, so an unknown mode leaves the selection as it is.
    switch (mode) {
        case SelectionMode::SelectNone:
            m_rows.selectNone();
            break;
        case SelectionMode::SelectAll:
            m_rows.selectAll();
            break;
        case SelectionMode::Invert:
            m_rows.invertSelection();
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
    UserInfo(texts::kEmptyListHint);
}

}  // namespace tolvane::worklist
