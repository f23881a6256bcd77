#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/columns.h"
#include "platform/file_system.h"
#include "platform/folder_text.h"
#include "platform/list_rows.h"
#include "platform/user_interface.h"
#include "worklist/busy_state.h"

namespace tolvane::worklist {

// The state of one attribute check box: as the toolkit numbers them.
enum class BoxState : std::uint8_t { Unchecked = 0, Checked = 1, Grey = 2 };

// The selection commands of the list, by the numbers the window's design gives them.
enum class SelectionMode : std::int16_t { SelectNone = 0, SelectAll = 1, Invert = 2 };

// What the refresh derives for the window from the list, the selection, the
// disk and "Datum und Zeit ändern"; the window shows it as it stands.
struct Summary {
    std::size_t entries = 0;
    std::size_t selected = 0;
    // By platform::Attribute: the selected entries carrying each, and its box.
    std::array<std::size_t, platform::kAttributeCount> attributeCounts{};
    std::array<BoxState, platform::kAttributeCount> boxes{};
    bool selection = false;          // enables "Aus&gew. löschen", "&Start", the boxes, the time switch
    bool dateFieldsEnabled = false;  // the selection and the time switch ticked
    std::string statistics;          // panel 1, e.g. "2 Dateien, davon 1 ausgewählt"
};

// What a folder scan found, in the order met: entries as (folder, name), the
// names kept in one buffer, since a large drop finds a million of them.
class FoundList {
public:
    struct Item {
        platform::FolderId folder;
        std::uint32_t nameOffset;
        std::uint16_t nameLength;
        platform::EntryKind kind;
    };
    void add(platform::FolderId folder, platform::NameView name, platform::EntryKind kind);
    void clear();
    std::size_t size() const { return m_items.size(); }
    const Item& operator[](std::size_t i) const { return m_items[i]; }
    platform::NameView name(const Item& item) const {
        return platform::NameView(m_names.data() + item.nameOffset, item.nameLength);
    }

private:
    std::vector<Item> m_items;
    std::vector<platform::Path::value_type> m_names;
};

// An entry the intake could not take in, and why.
struct LeftOut {
    platform::Path path;
    platform::Failure failure;
};

// The one message at the end of an intake that left entries out; empty when
// it left none out.
std::string leftOutMessage(const std::vector<LeftOut>& leftOut, std::size_t count);

// The work list's logic: owns nothing, works on the list, the status bar, the
// window's feedback and the file system it is given.
class WorkList {
public:
    WorkList(platform::ListRows& rows, platform::StatusBar& status, platform::ProgressBar& progress,
             platform::UserInterface& ui, platform::FileSystem& fs);

    // Runs the window's refresh (ChkSituation and showing its summary); the
    // intake calls it at its end. Without one, the intake refreshes the rows
    // and the statistics alone.
    void setRefreshHandler(std::function<void()> refresh) { m_refresh = std::move(refresh); }

    // Takes in a drop: `names` are the dropped paths in the order given, or
    // nullopt when the drop carried no list of file names. Adds every dropped
    // file, expands every dropped folder, then sorts and refreshes. A drop that
    // arrives while another is being taken in is refused.
    void takeDrop(const std::optional<std::vector<platform::Path>>& names);
    bool intakeRunning() const { return m_busy.step() == Step::TakingIn; }
    // Makes a running intake stop at its next pause (the window is closing).
    void requestStop() { m_stopRequested = true; }

    // Adds the entry `name` in `folder` as a selected row at the top unless
    // it is listed already; `kind` as it was found.
    void AddToList(platform::FolderId folder, platform::NameView name, platform::EntryKind kind);
    // The same for the entry at `path`, its kind read from the disk; an
    // entry that cannot be read is left out.
    void AddToList(const platform::Path& path);
    std::uint16_t addCounter() const { return m_addCounter; }

    // Lists everything below `folder` into FoundFiles and FoundFolders
    // (emptied first when `topLevel`): a folder's listing in the system's
    // order, its subfolders entered last-listed first; names beginning with
    // "." skipped; links listed but never entered. Folders that cannot be
    // listed are noted in leftOut(). The pass is the intake's.
    void ScanFolder(platform::FileSystemPass& pass, platform::FolderId folder, bool topLevel);
    // The same for the folder at `path`, for tests and tools.
    void ScanFolder(const platform::Path& path, bool topLevel);
    const FoundList& FoundFiles() const { return m_foundFiles; }
    const FoundList& FoundFolders() const { return m_foundFolders; }
    // What the last intake could not take in (the first few), and how many.
    const std::vector<LeftOut>& leftOut() const { return m_leftOut; }
    std::size_t leftOutCount() const { return m_leftOutCount; }

    // A click on the header at `position` (1-based): the same column again
    // reverses the order, another one sorts by it in the order in force.
    void Liste_ColumnClick(int position);
    int lastSortColumn() const { return m_lastSortColumn; }

    // Re-reads every row's time and attributes from the disk and derives the
    // window's state; writes the statistics into status panel 1. A row that
    // cannot be read shows the reason and counts like the others.
    Summary ChkSituation(bool touchChecked);

    // Selects no row, every row, or inverts the selection; a mode outside
    // the three does nothing.
    void ListeSelect(SelectionMode mode);
    // Removes every selected row; the others keep their order.
    void ClearAllSelectedItems();

    // Status panel 2.
    void UserInfo(const std::string& text);
    void UserInfoLeereListe();

    platform::ListRows& rows() { return m_rows; }

    // What is running now; the window marks its own steps (a run, an undo) here too.
    BusyState& busy() { return m_busy; }
    const BusyState& busy() const { return m_busy; }

    // Rows a refresh reads before it looks whether the window is due a turn.
    static constexpr std::size_t kRefreshSlice = 1024;
    // How long a step runs at most before the window may answer again.
    static constexpr std::chrono::milliseconds kAnswerEvery{30};

private:
    void noteLeftOut(platform::Path path, const platform::Failure& failure);
    // The status text for a new row.
    std::string fillingText(platform::FolderId folder, platform::NameView name);

    platform::ListRows& m_rows;
    platform::StatusBar& m_status;
    platform::ProgressBar& m_progress;
    platform::UserInterface& m_ui;
    platform::FileSystem& m_fs;
    std::function<void()> m_refresh;

    BusyState m_busy;
    bool m_stopRequested = false;
    std::uint16_t m_addCounter = 0;  // rows added modulo 64, never reset
    int m_lastSortColumn = 0;        // 0: no column clicked yet
    FoundList m_foundFiles;
    FoundList m_foundFolders;
    std::vector<LeftOut> m_leftOut;
    std::size_t m_leftOutCount = 0;
    std::optional<platform::FolderTextCache> m_folderTexts;  // for the intake running
};

}  // namespace tolvane::worklist
