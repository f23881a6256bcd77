// The refresh and the whole-list commands on real files through the real row
// store and the native file system.
#include "worklist/worklist.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/row_store.h"
#include "tests/support/path_access.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"
#include "worklist/worklist_texts.h"

namespace tolvane::worklist {
namespace {

using platform::AttributeWord;
namespace attr = platform::attr;

// Fixture that builds a WorkList over a real RowStore, the native file system and a temporary
// folder, with one RecordingUi as status bar, progress bar and user interface. The members are
// declared in that order so the list is built after everything it refers to and destroyed before
// it.
class WorkListTest : public ::testing::Test {
protected:
    // Adds one real file per word, the first at the bottom, with the word's
    // attributes on disk and the given selection.
    void addFiles(const std::vector<AttributeWord>& words, const std::vector<bool>& selected) {
        // words and selected must be the same length, since selected[i] is read for each word.
        for (std::size_t i = 0; i < words.size(); ++i) {
            // m_files keeps names unique across calls within one test: a second call goes on at
            // f2.txt after two files.
            const platform::Path path = m_dir.makeFile("f" + std::to_string(m_files++) + ".txt");
            // An ASSERT inside this void helper only leaves the helper; the test itself goes on.
            ASSERT_TRUE(tolvane::test::writeAttributes(*m_fs, path, words[i]).ok());
            m_rows.addPath(path, false);
            // Each new row lands at row 0, so index 0 is the row just added.
            m_rows.setSelected(0, selected[i]);
        }
    }

    test::TempDir m_dir;
    std::unique_ptr<platform::FileSystem> m_fs = platform::makeNativeFileSystem();
    platform::RowStore m_rows;
    test::RecordingUi m_ui;
    WorkList m_list{m_rows, m_ui, m_ui, m_ui, *m_fs};
    int m_files = 0;
};

// The noun is singular only when the entry count is exactly 1; the selected count never changes
// it. Large counts carry no digit grouping.
TEST(StatisticsText, SingularOnlyForExactlyOneEntry) {
    EXPECT_EQ(texts::statisticsText(0, 0), "0 Dateien, davon 0 ausgewählt");
    EXPECT_EQ(texts::statisticsText(1, 0), "1 Datei, davon 0 ausgewählt");
    EXPECT_EQ(texts::statisticsText(1, 1), "1 Datei, davon 1 ausgewählt");
    EXPECT_EQ(texts::statisticsText(2, 2), "2 Dateien, davon 2 ausgewählt");
    EXPECT_EQ(texts::statisticsText(1000000, 70000), "1000000 Dateien, davon 70000 ausgewählt");
}

// words and selected run from the bottom row to the top, as addFiles takes them; selection is
// whether any entry is selected.
struct BoxCase {
    const char* name;
    std::vector<AttributeWord> words;
    std::vector<bool> selected;
    std::array<BoxState, 4> boxes;  // R, A, S, H
    bool selection;
};

class BoxStates : public WorkListTest, public ::testing::WithParamInterface<BoxCase> {};

// false is passed for the time switch, so dateFieldsEnabled must stay false whatever the selection
// is.
TEST_P(BoxStates, FollowTheSelectedEntriesOnly) {
    const BoxCase& c = GetParam();
    addFiles(c.words, c.selected);
    const Summary summary = m_list.ChkSituation(false);
    EXPECT_EQ(summary.boxes, c.boxes);
    EXPECT_EQ(summary.selection, c.selection);
    EXPECT_FALSE(summary.dateFieldsEnabled);
}

constexpr auto U = BoxState::Unchecked;
constexpr auto C = BoxState::Checked;
constexpr auto G = BoxState::Grey;

// For TwoHiddenOfThreeAllArchive, archive is on 3 of 3 selected entries (Checked), hidden on 2 of
// 3 (Grey), and read-only and system on none (Unchecked). In UnselectedReadOnlyNeverCounts the
// read-only row is unselected, so R stays Unchecked even though selection is true.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxStates,
    ::testing::Values(
        BoxCase{"EmptyList", {}, {}, {U, U, U, U}, false},
        BoxCase{"OneUnselectedReadOnly", {attr::kReadOnly}, {false}, {U, U, U, U}, false},
        BoxCase{"TwoHiddenOfThreeAllArchive",
                {attr::kArchive | attr::kHidden, attr::kArchive, attr::kArchive | attr::kHidden},
                {true, true, true},
                {U, C, U, G},
                true},
        BoxCase{"UnselectedReadOnlyNeverCounts", {attr::kReadOnly, 0}, {false, true}, {U, U, U, U}, true},
        BoxCase{"AllFourOnEverySelected",
                {attr::kChangeable, attr::kChangeable, 0},
                {true, true, false},
                {C, C, C, C},
                true},
        BoxCase{"SystemOnOneOfTwo", {attr::kSystem, attr::kArchive}, {true, true}, {U, G, G, U}, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A true time switch together with one selected row turns the date fields on. The busy indicator
// goes on once and off once.
TEST_F(WorkListTest, RefreshFillsEveryRowAndWritesTheStatistics) {
    addFiles({attr::kReadOnly | attr::kArchive, attr::kHidden}, {false, true});
    const Summary summary = m_list.ChkSituation(true);
    EXPECT_EQ(summary.entries, 2U);
    EXPECT_EQ(summary.selected, 1U);
    EXPECT_TRUE(summary.dateFieldsEnabled);
    EXPECT_EQ(m_ui.panelText(platform::StatusBar::kStatistics), "2 Dateien, davon 1 ausgewählt");
    // Row 0 is the top: the file added last.
    ASSERT_EQ(m_rows.facts(0), platform::RowStore::Facts::Read);
    // Masking with kChangeable compares only the four box bits and ignores any other bits the
    // native file system reports.
    EXPECT_EQ(m_rows.attributes(0) & attr::kChangeable, attr::kHidden);
    ASSERT_EQ(m_rows.facts(1), platform::RowStore::Facts::Read);
    EXPECT_EQ(m_rows.attributes(1) & attr::kChangeable, attr::kReadOnly | attr::kArchive);
    EXPECT_EQ(m_ui.busyChanges, (std::vector<bool>{true, false}));
}

// Row 1 is the middle file, the read-only one. Archive (bottom) and hidden (top) are each on 1 of
// 3 selected rows, so A and H are Grey. The removed file adds nothing, so R is Unchecked.
TEST_F(WorkListTest, VanishedEntryShowsItsReasonAndTheRefreshGoesOn) {
    addFiles({attr::kArchive, attr::kReadOnly, attr::kHidden}, {true, true, true});
    std::filesystem::remove(m_rows.path(1));
    const Summary summary = m_list.ChkSituation(false);
    EXPECT_EQ(m_rows.facts(1), platform::RowStore::Facts::Failed);
    EXPECT_EQ(m_rows.failureReason(1), "Datei oder Ordner nicht gefunden");
    EXPECT_EQ(m_rows.facts(0), platform::RowStore::Facts::Read);
    EXPECT_EQ(m_rows.facts(2), platform::RowStore::Facts::Read);
    // The vanished entry still counts as selected, but carries no attribute.
    EXPECT_EQ(summary.selected, 3U);
    EXPECT_EQ(summary.boxes, (std::array<BoxState, 4>{U, G, U, G}));
    EXPECT_FALSE(m_ui.busy);
}

// A long refresh lets the window answer, as a refresh, and stops as soon as
// the window is closed.
TEST_F(WorkListTest, LongRefreshAnswersAsARefreshAndStopsWhenAsked) {
    // One slice plus ten rows is enough for the refresh to hand the window a turn before it reads
    // the first slice.
    for (std::size_t i = 0; i < WorkList::kRefreshSlice + 10; ++i)
        m_rows.addPath(m_dir.makeFile("f" + std::to_string(i)), false);
    std::vector<Step> stepsSeen;
    // The hook runs when the window gets its turn. It records the running step and asks for a
    // stop, so the refresh loop ends before its first read.
    m_ui.onQuietTurn = [&] {
        stepsSeen.push_back(m_list.busy().step());
        m_list.requestStop();
    };
    m_list.ChkSituation(false);
    EXPECT_EQ(stepsSeen, std::vector<Step>{Step::Refreshing});
    // The Scope has put the step back to Idle by the time the refresh returns.
    EXPECT_TRUE(m_list.busy().idle());
    // Stopped before the first slice: not one row was read.
    for (std::size_t row = 0; row < m_rows.count(); ++row)
        ASSERT_EQ(m_rows.facts(row), platform::RowStore::Facts::Unread) << row;
    EXPECT_FALSE(m_ui.busy);
}

// With no rows, or only unselected rows, the date fields stay off. A selected row turns them on
// only when the time switch is true.
TEST_F(WorkListTest, DateFieldsNeedASelectionAndTheTimeSwitch) {
    EXPECT_FALSE(m_list.ChkSituation(true).dateFieldsEnabled);
    addFiles({0}, {false});
    EXPECT_FALSE(m_list.ChkSituation(true).dateFieldsEnabled);
    m_rows.setSelected(0, true);
    EXPECT_TRUE(m_list.ChkSituation(true).dateFieldsEnabled);
    EXPECT_FALSE(m_list.ChkSituation(false).dateFieldsEnabled);
}

TEST_F(WorkListTest, SelectionModes) {
    addFiles({0, 0, 0, 0, 0}, {true, false, true, true, false});
    // Walks from the bottom row up to row 0, so the flags come out in the order the files were
    // added and match the vectors passed to addFiles.
    const auto flags = [this] {
        std::vector<bool> out;
        // row-- > 0 visits count-1 down to 0 and stops without wrapping the unsigned index.
        for (std::size_t row = m_rows.count(); row-- > 0;)
            out.push_back(m_rows.isSelected(row));
        return out;
    };
    // ListeSelect has no default case, so a value outside the enum leaves every flag as it was.
    m_list.ListeSelect(static_cast<SelectionMode>(7));  // unknown modes change nothing
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, true, true, false}));
    m_list.ListeSelect(SelectionMode::Invert);
    EXPECT_EQ(flags(), (std::vector<bool>{false, true, false, false, true}));
    m_list.ListeSelect(SelectionMode::Invert);
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, true, true, false}));
    // Display positions 1 (top) and 4 are the unselected ones.
    const platform::Path top = m_rows.path(0);
    const platform::Path fourth = m_rows.path(3);
    m_list.ClearAllSelectedItems();
    ASSERT_EQ(m_rows.count(), 2U);
    EXPECT_EQ(m_rows.path(0), top);
    EXPECT_EQ(m_rows.path(1), fourth);
    m_list.ListeSelect(SelectionMode::SelectAll);
    EXPECT_EQ(flags(), (std::vector<bool>{true, true}));
    m_list.ListeSelect(SelectionMode::SelectNone);
    EXPECT_EQ(flags(), (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace tolvane::worklist
