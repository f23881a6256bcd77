#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/list_rows.h"
#include "platform/user_interface.h"

namespace tolvane::worklist {

// The state of one attribute check box: as the toolkit numbers them.
enum class BoxState : std::uint8_t { Unchecked = 0, Checked = 1, Grey = 2 };

// The four changeable attributes in the order used everywhere: R, A, S, H.
inline constexpr std::array<platform::AttributeWord, 4> kBoxAttributes = {
    platform::attr::kReadOnly, platform::attr::kArchive, platform::attr::kSystem, platform::attr::kHidden};

// What the refresh derives for the window from the list, the selection, the
// disk and "Datum und Zeit ändern"; the window shows it as it stands.
struct Summary {
    std::size_t entries = 0;
    std::size_t selected = 0;
    std::array<std::size_t, 4> attributeCounts{};  // selected entries carrying R, A, S, H
    std::array<BoxState, 4> boxes{};               // R, A, S, H
    bool selection = false;                        // enables "Aus&gew. löschen", "&Start", the boxes, the time switch
    bool dateFieldsEnabled = false;                // the selection and the time switch ticked
    std::string statistics;                        // panel 1, e.g. "2 Dateien, davon 1 ausgewählt"
};

// "n Datei(en), davon s ausgewählt".
std::string statisticsText(std::size_t entries, std::size_t selected);

// The work list's logic: owns nothing, works on the list, the status bar, the
// window's feedback and the file system it is given.
class WorkList {
public:
    WorkList(platform::ListRows& rows, platform::StatusBar& status, platform::ProgressBar& progress,
             platform::UserInterface& ui, platform::FileSystem& fs);

    // Re-reads every row's time and attributes from the disk and derives the
    // window's state; writes the statistics into status panel 1. A row that
    // cannot be read shows the reason and counts like the others.
    Summary ChkSituation(bool touchChecked);

    // Mode 0 selects no row, 1 every row, 2 inverts the selection; any other mode does nothing.
    void ListeSelect(int mode);
    // Removes every selected row; the others keep their order.
    void ClearAllSelectedItems();

    // Status panel 2.
    void UserInfo(const std::string& text);
    void UserInfoLeereListe();

    platform::ListRows& rows() { return m_rows; }

private:
    platform::ListRows& m_rows;
    platform::StatusBar& m_status;
    platform::ProgressBar& m_progress;
    platform::UserInterface& m_ui;
    platform::FileSystem& m_fs;
};

}  // namespace tolvane::worklist
