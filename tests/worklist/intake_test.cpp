// The drop intake, the folder scan, AddToList and the column clicks on real
// temporary trees, through the real row store.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/row_store.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/path_access.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"
#include "worklist/worklist.h"

namespace tolvane::worklist {
namespace {

namespace fs = std::filesystem;
using platform::Path;

// The real file system, with the listing order of chosen folders fixed by the
// test (the system's own order is the file system's business), and a hook
// that runs whenever the logic lets events run.
class ScriptedFileSystem : public test::FailingFileSystem {
public:
    // Each listing that went through the real file system is reordered to the names set for its
    // folder, and folders without a set order keep the system's order. The key is folder.string(),
    // so setOrder must get the same spelling the logic lists with; at() gives that by applying
    // make_preferred.
    ScriptedFileSystem() {
        afterList = [this](const Path& folder, std::vector<platform::DirEntry>& entries) {
            const auto order = m_orders.find(folder.string());
            if (order == m_orders.end())
                return;
            // A name's rank is its position in the set order, and a name not in it gets the
            // order's size. With order {"a.txt", "E"}, a.txt ranks 0, E ranks 1 and any other name
            // ranks 2, so unlisted names go last, and stable_sort keeps their system order among
            // themselves.
            const auto rank = [&](const platform::DirEntry& e) {
                return std::find(order->second.begin(), order->second.end(), Path(e.name).string()) -
                       order->second.begin();
            };
            std::stable_sort(entries.begin(), entries.end(),
                             [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
        };
    }
    void setOrder(const Path& folder, std::vector<std::string> names) {
        m_orders[folder.string()] = std::move(names);
    }

private:
    std::map<std::string, std::vector<std::string>> m_orders;
};

// A RecordingUi whose event pauses can run code, as a real event loop would.
class PausingUi : public test::RecordingUi {
public:
    std::function<void()> onPause;
    // The base call counts the yield before onPause runs, so a hook that stops or re-enters the
    // logic already finds this pause in `yields`.
    void processPendingEvents() override {
        RecordingUi::processPendingEvents();
        if (onPause)
            onPause();
    }
};

// Names and paths that only a POSIX system has.
bool posixNames() {
    // True where '/' is the preferred separator; on Windows it is '\\'.
    return Path::preferred_separator == '/';
}

class IntakeTest : public ::testing::Test {
protected:
    // Display order, top first, as paths relative to the temporary folder.
    std::vector<std::string> listed() const {
        // Paths are relative to the temporary folder, with "/" between names, so expectations read
        // the same on every system.
        std::vector<std::string> out;
        for (std::size_t row = 0; row < m_rows.count(); ++row)
            out.push_back(m_rows.path(row).lexically_relative(m_dir.path()).generic_string());
        return out;
    }
    // Found entries hold a folder id and a name, not a path; the full path is rebuilt through the
    // row store's folder table.
    std::vector<std::string> relative(const FoundList& found) const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < found.size(); ++i)
            out.push_back(Path(m_rows.folders().entryPath(found[i].folder, found.name(found[i])))
                              .lexically_relative(m_dir.path())
                              .generic_string());
        return out;
    }
    Path at(const std::string& relativePath) const { return (m_dir.path() / relativePath).make_preferred(); }

    // The example tree: D lists a.txt, E, b.txt, F; E holds e1.txt; F holds f1.txt and G; G holds g1.txt.
    void makeExampleTree() {
        m_dir.makeFile("D/a.txt");
        m_dir.makeFile("D/E/e1.txt");
        m_dir.makeFile("D/b.txt");
        m_dir.makeFile("D/F/f1.txt");
        m_dir.makeFile("D/F/G/g1.txt");
        m_fs.setOrder(at("D"), {"a.txt", "E", "b.txt", "F"});
        m_fs.setOrder(at("D/F"), {"f1.txt", "G"});
    }

    test::TempDir m_dir;
    ScriptedFileSystem m_fs;
    platform::RowStore m_rows;
    PausingUi m_ui;
    // Declared last, so it is built from the finished members above it and destroyed before them;
    // the temporary folder is removed last of all.
    WorkList m_list{m_rows, m_ui, m_ui, m_ui, m_fs};
};

// The two files listed directly in D come first, in listing order. The subfolders are then entered
// last-listed first: F (f1.txt, then G with g1.txt), then E with e1.txt. Folders are found in
// listing order, with G after F. Four listings: D, F, G, E.
TEST_F(IntakeTest, ScanFollowsTheListingOrderAndEntersSubfoldersLastFirst) {
    makeExampleTree();
    m_list.ScanFolder(at("D"), true);
    EXPECT_EQ(relative(m_list.FoundFiles()),
              (std::vector<std::string>{"D/a.txt", "D/b.txt", "D/F/f1.txt", "D/F/G/g1.txt", "D/E/e1.txt"}));
    EXPECT_EQ(relative(m_list.FoundFolders()), (std::vector<std::string>{"D/E", "D/F", "D/F/G"}));
    // One pause after each of the four listings.
    EXPECT_EQ(m_ui.yields, 4);
}

// Files go in as a, b, f1, g1, e1 and then folders as E, F, G, each on top. Before the sort that
// gives G, F, E, e1, g1, f1, b, a. The stable sort by type moves the files ahead and keeps this
// order within each type.
TEST_F(IntakeTest, DroppingTheExampleFolderAddsFilesThenFoldersAndSortsOnce) {
    makeExampleTree();
    m_list.takeDrop(std::vector<Path>{at("D")});
    // Rows go in at the top: the last one added stands first until the sort.
    // The store was sorted by "Typ" ascending at the end; stable within a type.
    EXPECT_EQ(listed(), (std::vector<std::string>{"D/E/e1.txt", "D/F/G/g1.txt", "D/F/f1.txt", "D/b.txt",
                                                  "D/a.txt", "D/F/G", "D/F", "D/E"}));
    EXPECT_TRUE(m_rows.sorted());
    EXPECT_FALSE(m_rows.containsPath(at("D")));  // a local folder is not listed itself
    for (std::size_t row = 0; row < m_rows.count(); ++row)
        EXPECT_TRUE(m_rows.isSelected(row));
}

TEST_F(IntakeTest, ThreeFilesShowProgressStatusAndEndRefreshed) {
    const std::vector<Path> names = {m_dir.makeFile("a"), m_dir.makeFile("b"), m_dir.makeFile("c")};
    m_ui.setPanelText(platform::StatusBar::kHints, "vorher");
    m_list.takeDrop(names);
    EXPECT_EQ(m_rows.count(), 3U);
    // Progress starts at 0, goes up by one for each of the three paths, and is reset to 0 at the
    // end; the maximum is the number of paths dropped.
    EXPECT_EQ(m_ui.progressValues, (std::vector<std::int64_t>{0, 1, 2, 3, 0}));
    EXPECT_EQ(m_ui.progressMaximum, 3);
    EXPECT_EQ(m_ui.panelText(platform::StatusBar::kHints), "Eintragung beendet");
    EXPECT_EQ(m_ui.panelText(platform::StatusBar::kStatistics), "3 Dateien, davon 3 ausgewählt");
    // The intake ends with a refresh, so facts are Read here, while a bare AddToList leaves them
    // Unread.
    EXPECT_EQ(m_rows.facts(0), platform::RowStore::Facts::Read);
    EXPECT_FALSE(m_ui.busy);
    // Each added path was shown while it was added.
    EXPECT_NE(std::find(m_ui.hints.begin(), m_ui.hints.end(),
                        "Die Liste wird aufgefüllt: " + platform::displayText(names[1])),
              m_ui.hints.end());
}

TEST_F(IntakeTest, DropWithoutFileNamesOnlyTellsTheUser) {
    m_ui.setPanelText(platform::StatusBar::kHints, "vorher");
    // std::nullopt stands for a drop that carried no file names. Only the message follows: the
    // hint keeps "vorher", and neither busy nor progress is touched.
    m_list.takeDrop(std::nullopt);
    ASSERT_EQ(m_ui.messages.size(), 1U);
    EXPECT_EQ(m_ui.messages[0].text, "Bitte nur Datei- und Verzeichnisnamen in die Liste ziehen.");
    EXPECT_EQ(m_ui.messages[0].icon, platform::UserInterface::Icon::Information);
    EXPECT_EQ(m_ui.panelText(platform::StatusBar::kHints), "vorher");
    EXPECT_TRUE(m_ui.busyChanges.empty());
    EXPECT_TRUE(m_ui.progressValues.empty());
}

TEST_F(IntakeTest, NameWithQuestionMarkIsRefusedAndTheOthersTaken) {
    if (!posixNames())
        GTEST_SKIP() << "a question mark cannot stand in a Windows name";
    const Path odd = m_dir.makeFile("was?.txt");
    const Path plain = m_dir.makeFile("plain.txt");
    // Only the name with '?' is refused, with an icon-less message, and the other dropped name is
    // still added.
    m_list.takeDrop(std::vector<Path>{odd, plain});
    ASSERT_EQ(m_ui.messages.size(), 1U);
    EXPECT_EQ(m_ui.messages[0].text, "Der Verzeichnisname '" + odd.string() +
                                         "'\nenthält ungültige Zeichen und wird daher nicht berücksichtigt.");
    EXPECT_EQ(m_ui.messages[0].icon, platform::UserInterface::Icon::None);
    EXPECT_EQ(listed(), (std::vector<std::string>{"plain.txt"}));
}

TEST_F(IntakeTest, DotNamesInsideFoldersAreSkippedButTakenWhenDroppedThemselves) {
    m_dir.makeFile("D/.profil");
    m_dir.makeFile("D/.cache/x.txt");
    m_dir.makeFile("D/sichtbar.txt");
    const Path dotFile = m_dir.makeFile(".direkt");
    // The dot names found inside D (a file and a folder with its contents) are skipped, while a
    // dot file dropped by itself is added.
    m_list.takeDrop(std::vector<Path>{at("D"), dotFile});
    std::vector<std::string> names = listed();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".direkt", "D/sichtbar.txt"}));
}

TEST_F(IntakeTest, HiddenAndSystemEntriesInsideFoldersAreListed) {
    const Path hidden = m_dir.makeFile("D/versteckt.txt");
    const Path system = m_dir.makeFile("D/S/system.txt");
    // Archive too: files keep it on every system (Wine cannot clear it).
    ASSERT_TRUE(
        tolvane::test::writeAttributes(m_fs, hidden, platform::attr::kHidden | platform::attr::kArchive)
            .ok());
    ASSERT_TRUE(
        tolvane::test::writeAttributes(m_fs, system, platform::attr::kSystem | platform::attr::kArchive)
            .ok());
    // The folder gets system and hidden without archive. Three rows are expected: both files and
    // the folder S, so no attribute keeps an entry out.
    ASSERT_TRUE(
        tolvane::test::writeAttributes(m_fs, at("D/S"), platform::attr::kSystem | platform::attr::kHidden)
            .ok());
    m_list.takeDrop(std::vector<Path>{at("D")});
    EXPECT_EQ(m_rows.count(), 3U);
    EXPECT_TRUE(m_rows.containsPath(hidden));
    EXPECT_TRUE(m_rows.containsPath(system));
    EXPECT_TRUE(m_rows.containsPath(at("D/S")));
}

TEST_F(IntakeTest, DroppingAgainAddsNothingAndKeepsTheSelection) {
    m_dir.makeFile("D/a.txt");
    m_dir.makeFile("D/b.txt");
    m_list.takeDrop(std::vector<Path>{at("D")});
    m_rows.setSelected(0, false);
    const Path unselected = m_rows.path(0);
    const std::size_t hintsBefore = m_ui.hints.size();
    // Both paths are known already: no row is added or moved, and row 0 keeps its unselected
    // state.
    m_list.takeDrop(std::vector<Path>{at("D"), at("D/a.txt")});
    EXPECT_EQ(m_rows.count(), 2U);
    EXPECT_FALSE(m_rows.isSelected(0));
    EXPECT_EQ(m_rows.path(0), unselected);
    // Only the closing text: no "Die Liste wird aufgefüllt" for known paths.
    EXPECT_EQ(m_ui.hints.size(), hintsBefore + 1);
}

TEST_F(IntakeTest, EmptyFolderAddsNothingAndStillEnds) {
    m_dir.makeFolder("leer");
    // Even with nothing found, the intake still sorts the store and sets the closing hint.
    m_list.takeDrop(std::vector<Path>{at("leer")});
    EXPECT_EQ(m_rows.count(), 0U);
    EXPECT_EQ(m_ui.panelText(platform::StatusBar::kHints), "Eintragung beendet");
    EXPECT_TRUE(m_rows.sorted());
}

TEST_F(IntakeTest, NetworkFolderIsListedItselfLocalFolderAndRootAreNot) {
    if (!posixNames())
        GTEST_SKIP() << "a network path needs a server on Windows";
    m_dir.makeFile("N/x.txt");
    // Two leading separators: a network path; on Linux it still names the same local folder.
    const Path network = Path("/" + at("N").string());
    m_list.takeDrop(std::vector<Path>{network});
    EXPECT_TRUE(m_rows.containsPath(network));
    EXPECT_EQ(m_rows.count(), 2U);
    EXPECT_FALSE(m_rows.containsPath(at("N")));
}

TEST_F(IntakeTest, LinksAreEntriesOfTheirOwnAndLoopsEnd) {
    if (!posixNames())
        GTEST_SKIP() << "links need extra rights on Windows";
    m_dir.makeFile("D/sub/a.txt");
    // The link back to D is listed as a folder entry but not entered, so the scan ends instead of
    // looping; the link to a.txt is listed as a file.
    fs::create_directory_symlink(at("D"), at("D/sub/zurueck"));  // a loop back up
    fs::create_symlink(at("D/sub/a.txt"), at("D/verweis.txt"));
    m_list.takeDrop(std::vector<Path>{at("D")});
    std::vector<std::string> names = listed();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"D/sub", "D/sub/a.txt", "D/sub/zurueck", "D/verweis.txt"}));
    const auto row = [&](const std::string& name) {
        for (std::size_t r = 0; r < m_rows.count(); ++r)
            if (m_rows.path(r) == at(name))
                return r;
        // A name with no row yields count(), one past the last row.
        return m_rows.count();
    };
    EXPECT_TRUE(m_rows.isFolder(row("D/sub/zurueck")));
    EXPECT_FALSE(m_rows.isFolder(row("D/verweis.txt")));
}

TEST_F(IntakeTest, NamesThatAreNotUtf8KeepTheirBytes) {
    if (!posixNames())
        GTEST_SKIP() << "Windows names are UTF-16";
    // The name's bytes are not valid UTF-8; the row must keep the same native bytes, and its facts
    // must still be read.
    const Path odd = m_dir.makeFile("D/\xff\xfe.txt");
    m_list.takeDrop(std::vector<Path>{at("D")});
    ASSERT_EQ(m_rows.count(), 1U);
    EXPECT_EQ(m_rows.path(0).native(), odd.native());
    EXPECT_EQ(m_rows.facts(0), platform::RowStore::Facts::Read);
}

TEST_F(IntakeTest, UnreadableEntriesAreLeftOutAndTheIntakeGoesOn) {
    m_dir.makeFile("D/ok.txt");
    m_dir.makeFile("D/Zu/innen.txt");
    m_fs.failOn(test::FailingFileSystem::Operation::kListFolder, at("D/Zu"), {13, "Zugriff verweigert"});
    const Path after = m_dir.makeFile("danach.txt");
    // weg.txt does not exist, and D/Zu cannot be listed; D/Zu is still added as a row, while its
    // contents and the missing file are left out, and danach.txt after them is added.
    m_list.takeDrop(std::vector<Path>{at("weg.txt"), at("D"), after});
    std::vector<std::string> names = listed();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"D/Zu", "D/ok.txt", "danach.txt"}));
    EXPECT_EQ(m_ui.panelText(platform::StatusBar::kHints), "Eintragung beendet");
    EXPECT_FALSE(m_ui.busy);
    // What could not be taken in is said once, at the end, with each reason.
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].icon, platform::UserInterface::Icon::Information);
    EXPECT_FALSE(m_ui.messages[0].question);
    // The reason for a missing file is taken from the real file system, so the expected text
    // follows whatever the system reports.
    const platform::Failure gone = tolvane::test::readAttributes(m_fs.real(), at("weg.txt")).failure();
    EXPECT_EQ(m_ui.messages[0].text, "2 Einträge konnten nicht in die Liste aufgenommen werden:\n\n" +
                                         at("weg.txt").string() + "\n    " + gone.reason + " (Code " +
                                         std::to_string(gone.code) + ")\n" + at("D/Zu").string() +
                                         "\n    Zugriff verweigert (Code 13)");
}

TEST_F(IntakeTest, AnIntakeThatTookEverythingSaysNothingMore) {
    m_dir.makeFile("D/a.txt");
    m_list.takeDrop(std::vector<Path>{at("D")});
    EXPECT_EQ(m_rows.count(), 1u);
    EXPECT_TRUE(m_ui.messages.empty());
}

TEST(LeftOutMessage, NamesTheFirstFiveAndCountsTheRest) {
    std::vector<LeftOut> first;
    for (int i = 0; i < 5; ++i)
        first.push_back({Path("/d/" + std::to_string(i)), {13, "Zugriff verweigert"}});
    // Twelve left out with five given: all five are named, and the last line counts the rest, 12 −
    // 5 = 7. One entry takes the singular, and none gives an empty string.
    const std::string text = leftOutMessage(first, 12);
    EXPECT_EQ(text.rfind("12 Einträge konnten nicht in die Liste aufgenommen werden:\n\n/d/0\n", 0), 0u);
    EXPECT_NE(text.find("/d/4\n    Zugriff verweigert (Code 13)\n\n… und 7 weitere."), std::string::npos);
    EXPECT_EQ(leftOutMessage({first[0]}, 1).rfind("1 Eintrag konnte nicht", 0), 0u);
    EXPECT_EQ(leftOutMessage({}, 0), "");
}

// The counter yields on every 64th new row and is not reset by clearing the store: 40 b rows plus
// 24 c rows reach 64, so the second yield comes with c23. The counter is then back at 0, and a
// path already listed does not raise it.
TEST_F(IntakeTest, AddCounterYieldsEverySixtyFourRowsAcrossDropsAndClearing) {
    for (int i = 0; i < 63; ++i)
        m_list.AddToList(m_dir.makeFile("a" + std::to_string(i)));
    EXPECT_EQ(m_ui.yields, 0);
    m_list.AddToList(m_dir.makeFile("a63"));
    EXPECT_EQ(m_ui.yields, 1);
    // 40 more, the list cleared, then the next pause comes with the 24th row.
    for (int i = 0; i < 40; ++i)
        m_list.AddToList(m_dir.makeFile("b" + std::to_string(i)));
    m_rows.clear();
    for (int i = 0; i < 23; ++i)
        m_list.AddToList(m_dir.makeFile("c" + std::to_string(i)));
    EXPECT_EQ(m_ui.yields, 1);
    m_list.AddToList(m_dir.makeFile("c23"));
    EXPECT_EQ(m_ui.yields, 2);
    // A path that is listed already does not count.
    m_list.AddToList(at("c23"));
    EXPECT_EQ(m_list.addCounter(), 0);
}

TEST_F(IntakeTest, AddToListPutsASelectedRowOnTopAndKeepsOthersSelection) {
    const Path folder = m_dir.makeFolder("Ordner");
    const Path file = m_dir.makeFile("Datei.txt");
    // Each new row goes on top, selected; the earlier row moves down and keeps being unselected.
    m_list.AddToList(folder);
    m_rows.setSelected(0, false);
    m_list.AddToList(file);
    ASSERT_EQ(m_rows.count(), 2U);
    EXPECT_EQ(m_rows.path(0), file);
    EXPECT_TRUE(m_rows.isSelected(0));
    EXPECT_FALSE(m_rows.isFolder(0));
    EXPECT_FALSE(m_rows.isSelected(1));
    EXPECT_TRUE(m_rows.isFolder(1));
    // AddToList alone does not read the row's facts; only the intake's refresh does.
    EXPECT_EQ(m_rows.facts(0), platform::RowStore::Facts::Unread);
    EXPECT_EQ(m_ui.panelText(platform::StatusBar::kHints), "Die Liste wird aufgefüllt: " + file.string());
}

TEST_F(IntakeTest, SecondDropDuringAnIntakeIsRefused) {
    const Path first = m_dir.makeFile("D/a.txt");
    const Path second = m_dir.makeFile("zweiter.txt");
    bool tried = false;
    // The `tried` guard makes the second drop happen once, at the first pause, while the first
    // intake is still running.
    m_ui.onPause = [&] {
        if (tried)
            return;
        tried = true;
        EXPECT_TRUE(m_list.intakeRunning());
        m_list.takeDrop(std::vector<Path>{second});
    };
    m_list.takeDrop(std::vector<Path>{at("D")});
    EXPECT_TRUE(tried);
    EXPECT_TRUE(m_rows.containsPath(first));
    EXPECT_FALSE(m_rows.containsPath(second));
    EXPECT_FALSE(m_list.intakeRunning());
}

TEST_F(IntakeTest, StopRequestEndsTheIntakeAtItsNextPause) {
    for (int i = 0; i < 3; ++i)
        m_dir.makeFile("D" + std::to_string(i) + "/x.txt");
    // The stop is asked for at the first pause, so at most one row gets in before the intake ends
    // and clears busy.
    m_ui.onPause = [&] { m_list.requestStop(); };
    m_list.takeDrop(std::vector<Path>{at("D0"), at("D1"), at("D2")});
    EXPECT_LE(m_rows.count(), 1U);
    EXPECT_FALSE(m_ui.busy);
    EXPECT_FALSE(m_list.intakeRunning());
}

// `clicks` are column positions clicked in turn; `key` and `order` are the sort expected after the
// last click.
struct ClickCase {
    const char* name;
    std::vector<int> clicks;
    platform::Column key;
    platform::ListRows::SortOrder order;
};

class ColumnClicks : public IntakeTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ColumnClicks, SameColumnReversesAnotherKeepsTheOrder) {
    for (int position : GetParam().clicks)
        m_list.Liste_ColumnClick(position);
    EXPECT_TRUE(m_rows.sorted());
    EXPECT_EQ(m_rows.sortKey(), GetParam().key);
    EXPECT_EQ(m_rows.sortOrder(), GetParam().order);
}

using Col = platform::Column;
using Order = platform::ListRows::SortOrder;
// Position 2 sorts by Name, 1 by Type and 7 by DateTime. Clicking the same column again flips the
// direction, and moving to another column keeps the current one: after 2, 2, 1 the Type sort is
// Descending.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnClicks,
    ::testing::Values(ClickCase{"NameOnce", {2}, Col::Name, Order::Ascending},
                      ClickCase{"NameTwice", {2, 2}, Col::Name, Order::Descending},
                      ClickCase{"NameThrice", {2, 2, 2}, Col::Name, Order::Ascending},
                      ClickCase{"NameReversedThenType", {2, 2, 1}, Col::Type, Order::Descending},
                      ClickCase{"NameTypeName", {2, 1, 2}, Col::Name, Order::Ascending},
                      ClickCase{"DateTime", {7}, Col::DateTime, Order::Ascending}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(IntakeTest, LastSortColumnSurvivesClearingAndDrops) {
    // The column is remembered across the clear and the drop, even though the drop sorts by type,
    // so the next click on 2 counts as a repeat and turns to Descending.
    m_list.Liste_ColumnClick(2);
    m_rows.clear();
    m_list.takeDrop(std::vector<Path>{m_dir.makeFile("neu.txt")});
    m_list.Liste_ColumnClick(2);
    EXPECT_EQ(m_rows.sortOrder(), Order::Descending);
    EXPECT_EQ(m_list.lastSortColumn(), 2);
}

}  // namespace
}  // namespace tolvane::worklist
