/*
 * Tests RowStore with GoogleTest: adding rows on top, path lookup, facts and failures, whole-list
 * selection commands, removal by selection and by position, and sorting. Helpers build a store
 * from top-to-bottom RowSpec lists (fill) and read back paths and selection flags, so expectations
 * read in display order. Sorting is checked per column in both orders, for stability across
 * successive sorts, for re-sorting only while sorting is on, for the name fold being called once
 * per key, for the SortObserver's permutation, and for a long list sorted aside matching the same
 * sort done in place.
 */
#include "platform/row_store.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::platform {
namespace {

using namespace std::chrono_literals;
using std::chrono::sys_days;
using std::chrono::year;

// One row as the tests describe it, top to bottom.
struct RowSpec {
    std::string path;
    bool folder = false;
    // Chooses which setter fill calls for the row; attributes and lastWrite are used only for Read
    // rows.
    enum class State { Unread, Read, Failed } state = State::Unread;
    AttributeWord attributes = 0;
    FileTime lastWrite{};
};

// A FileTime at midnight of the given calendar date plus timeOfDay; at(2002, 5, 7, 14h + 5min +
// 9s) is that date at 14:05:09.
FileTime at(int y, unsigned m, unsigned d, std::chrono::seconds timeOfDay = 0s) {
    return FileTime{sys_days{year{y} / static_cast<int>(m) / static_cast<int>(d)}} + timeOfDay;
}

// Fills `store` so that the rows stand top to bottom as listed; every row
// ends up selected, as addAtTop leaves it.
void fill(RowStore& store, const std::vector<RowSpec>& rows) {
    // Adds in reverse because addPath puts each row on top, so the first spec ends up at row 0.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // The specs are UTF-8, on every system.
        store.addPath(Path(std::u8string(row->path.begin(), row->path.end())), row->folder);
    }
    // Runs only after every row is added, since each later addition would shift the indices by
    // one.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].state == RowSpec::State::Read) {
            store.setFacts(i, rows[i].attributes, rows[i].lastWrite);
        } else if (rows[i].state == RowSpec::State::Failed) {
            // Every Failed spec gets the same failure code and reason.
            store.setFailure(i, Failure{2, "Datei nicht gefunden"});
        }
    }
}

// The generic form uses forward slashes, so the expected "/d/..." strings compare the same on
// every system.
std::vector<std::string> paths(const RowStore& store) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < store.count(); ++i) {
        const std::u8string text = store.path(i).generic_u8string();
        out.emplace_back(text.begin(), text.end());
    }
    return out;
}

std::vector<bool> selection(const RowStore& store) {
    std::vector<bool> out;
    for (std::size_t i = 0; i < store.count(); ++i) {
        out.push_back(store.isSelected(i));
    }
    return out;
}

// ---- Adding and finding ----------------------------------------------------

TEST(RowStoreAdd, NewRowGoesOnTopSelectedAndUnread) {
    RowStore store;
    store.addPath("/d/first.txt", false);
    store.setSelected(0, false);
    // The folder added second goes on top; the earlier row shifts to row 1 and keeps its cleared
    // flag.
    store.addPath("/d/folder", true);

    EXPECT_EQ(paths(store), (std::vector<std::string>{"/d/folder", "/d/first.txt"}));
    EXPECT_EQ(selection(store), (std::vector<bool>{true, false})) << "an earlier row keeps its flag";
    EXPECT_TRUE(store.isFolder(0));
    EXPECT_FALSE(store.isFolder(1));
    EXPECT_EQ(store.facts(0), RowStore::Facts::Unread);
}

TEST(RowStoreAdd, ContainsFollowsSamePath) {
    RowStore store;
    store.addPath("/d/Brief.txt", false);
    EXPECT_TRUE(store.containsPath("/d/Brief.txt"));
    EXPECT_FALSE(store.containsPath("/d/Brief.tx"));
    EXPECT_TRUE(store.containsPath("/d/Brief.txt/")) << "a trailing separator names the same entry";
    // Whatever the file system treats as one name counts as listed.
    EXPECT_EQ(store.containsPath("/d/BRIEF.TXT"), samePath("/d/Brief.txt", "/d/BRIEF.TXT"));
}

TEST(RowStoreAdd, IndexKeepsUpWithGrowthRemovalSortAndClear) {
    RowStore store;
    // Five thousand rows exercise the path index through growth, removal, sorting and clearing.
    constexpr int kRows = 5000;
    for (int i = 0; i < kRows; ++i) {
        store.addPath("/d/f" + std::to_string(i), false);
    }
    for (int i = 0; i < kRows; ++i) {
        ASSERT_TRUE(store.containsPath("/d/f" + std::to_string(i))) << i;
    }
    EXPECT_FALSE(store.containsPath("/d/f" + std::to_string(kRows)));

    // Keep the even rows (odd positions from the top hold even numbers).
    for (std::size_t row = 0; row < store.count(); ++row) {
        // Row r holds /d/f(4999 - r): row 0 is /d/f4999, row 1 is /d/f4998, so selecting even rows
        // removes the odd numbers.
        store.setSelected(row, row % 2 == 0);
    }
    store.removeSelected();
    // Half the rows remain: 2500.
    ASSERT_EQ(store.count(), std::size_t{kRows / 2});
    for (int i = 0; i < kRows; ++i) {
        ASSERT_EQ(store.containsPath("/d/f" + std::to_string(i)), i % 2 == 0) << i;
    }

    store.setSortKey(Column::Name);
    store.setSorted(true);
    for (int i = 0; i < kRows; i += 2) {
        ASSERT_TRUE(store.containsPath("/d/f" + std::to_string(i))) << i;
    }

    // Clearing must empty the index too, and the index must still accept rows added afterwards.
    store.clear();
    EXPECT_FALSE(store.containsPath("/d/f0"));
    store.setSorted(false);
    store.addPath("/d/f0", false);
    EXPECT_TRUE(store.containsPath("/d/f0"));
}

// ---- Facts and failures ----------------------------------------------------

TEST(RowStoreFacts, FactsAndFailuresReplaceEachOther) {
    RowStore store;
    // Default specs, so both rows start unread.
    fill(store, {{"/d/a"}, {"/d/b"}});
    store.setFailure(0, Failure{13, "Zugriff verweigert"});
    store.setFailure(1, Failure{2, "Datei nicht gefunden"});
    EXPECT_EQ(store.facts(0), RowStore::Facts::Failed);
    EXPECT_EQ(store.failureReason(0), "Zugriff verweigert");
    EXPECT_EQ(store.failureReason(1), "Datei nicht gefunden");

    // Facts replace the failure: the row counts as Read from then on.
    store.setFacts(0, attr::kReadOnly | attr::kArchive, at(2002, 5, 7, 14h + 5min + 9s));
    EXPECT_EQ(store.facts(0), RowStore::Facts::Read);
    EXPECT_EQ(store.attributes(0), attr::kReadOnly | attr::kArchive);
    EXPECT_EQ(store.lastWrite(0), at(2002, 5, 7, 14h + 5min + 9s));

    // A failure replaces the facts again, with the new reason.
    store.setFailure(0, Failure{2, "Datei nicht gefunden"});
    EXPECT_EQ(store.facts(0), RowStore::Facts::Failed);
    EXPECT_EQ(store.failureReason(0), "Datei nicht gefunden");
}

// ---- Selection and removal -------------------------------------------------

TEST(RowStoreSelection, WholeListCommands) {
    RowStore store;
    fill(store, {{"/d/1"}, {"/d/2"}, {"/d/3"}, {"/d/4"}});
    // Leaves {true, false, false, true}, which inverts to {false, true, true, false}.
    store.setSelected(1, false);
    store.setSelected(2, false);
    const std::vector<bool> before = selection(store);

    store.invertSelection();
    EXPECT_EQ(selection(store), (std::vector<bool>{false, true, true, false}));
    store.invertSelection();
    EXPECT_EQ(selection(store), before) << "inverting twice gives back the selection";

    store.selectNone();
    EXPECT_EQ(selection(store), (std::vector<bool>{false, false, false, false}));
    store.selectAll();
    EXPECT_EQ(selection(store), (std::vector<bool>{true, true, true, true}));
    // Clears rows 1 and 2 only; rows 0 and 3 stay selected.
    store.setSelectedRange(1, 2, false);
    EXPECT_EQ(selection(store), (std::vector<bool>{true, false, false, true}));
}

// Every whole-list command on an empty store runs without rows and leaves it empty.
TEST(RowStoreSelection, EmptyListCommandsChangeNothing) {
    RowStore store;
    store.selectAll();
    store.selectNone();
    store.invertSelection();
    store.removeSelected();
    EXPECT_EQ(store.count(), 0u);
}

TEST(RowStoreSelection, RemoveSelectedKeepsTheOthersInOrder) {
    RowStore store;
    fill(store, {{"/d/1"}, {"/d/2"}, {"/d/3"}, {"/d/4"}, {"/d/5"}});
    // Positions 1, 3 and 4 (counted from 1) stay selected.
    store.setSelected(1, false);
    store.setSelected(4, false);
    // Removes /d/1, /d/3 and /d/4; the survivors keep their relative order and their cleared
    // flags.
    store.removeSelected();
    EXPECT_EQ(paths(store), (std::vector<std::string>{"/d/2", "/d/5"}));
    EXPECT_EQ(selection(store), (std::vector<bool>{false, false}));
}

TEST(RowStoreSelection, RemoveRowsByPosition) {
    RowStore store;
    fill(store, {{"/d/1"}, {"/d/2"}, {"/d/3"}, {"/d/4"}, {"/d/5"}});
    // Position and count: (1, 2) drops /d/2 and /d/3, and the index forgets /d/2 while still
    // finding /d/4.
    store.removeRows(1, 2);
    EXPECT_EQ(paths(store), (std::vector<std::string>{"/d/1", "/d/4", "/d/5"}));
    EXPECT_FALSE(store.containsPath("/d/2"));
    EXPECT_TRUE(store.containsPath("/d/4"));
    // (2, 1) drops /d/5 from {/d/1, /d/4, /d/5}, then (0, 1) drops /d/1.
    store.removeRows(2, 1);
    store.removeRows(0, 1);
    EXPECT_EQ(paths(store), (std::vector<std::string>{"/d/4"}));
}

// ---- Sorting ---------------------------------------------------------------

// Top to bottom as added; the dates straddle a year boundary so that an
// order by the characters of "TT.MM.JJJJ" would differ from the time order.
const std::vector<RowSpec>& sortFixture() {
    // Mixes files and folders, Read, Failed and Unread rows, names differing in case, and each
    // attribute set on some rows but not others.
    static const std::vector<RowSpec> rows = {
        {"/d/Beta.txt", false, RowSpec::State::Read, attr::kReadOnly | attr::kArchive, at(2019, 1, 31, 12h)},
        {"/d/alpha", true, RowSpec::State::Read, attr::kHidden | attr::kDirectory, at(2020, 2, 1)},
        {"/d/Gamma.txt", false, RowSpec::State::Failed},
        {"/d/delta.txt", false, RowSpec::State::Unread},
        {"/d/Epsilon", true, RowSpec::State::Read, attr::kSystem | attr::kArchive,
         at(2019, 12, 31, 23h + 59min)},
    };
    return rows;
}

// label names the instantiated test; expected lists bare names that the test prefixes with "/d/".
struct SortCase {
    const char* label;
    Column key;
    ListRows::SortOrder order;
    std::vector<std::string> expected;
};

class RowStoreSort : public testing::TestWithParam<SortCase> {};

TEST_P(RowStoreSort, EachColumnBothWays) {
    const SortCase& c = GetParam();
    RowStore store;
    fill(store, sortFixture());
    store.setSortKey(c.key);
    store.setSortOrder(c.order);
    std::vector<std::string> asAdded;
    for (const RowSpec& row : sortFixture()) {
        asAdded.push_back(row.path);
    }
    // Setting key and order while sorting is off must leave rows as added.
    EXPECT_EQ(paths(store), asAdded) << "nothing moves while sorting is off";
    store.setSorted(true);
    std::vector<std::string> expected;
    for (const std::string& name : c.expected) {
        expected.push_back("/d/" + name);
    }
    EXPECT_EQ(paths(store), expected);
}

// Short names for the two orders, used by the cases and by later tests.
constexpr auto kAsc = ListRows::SortOrder::Ascending;
constexpr auto kDesc = ListRows::SortOrder::Descending;

// Rows that tie on the key keep their added order in both directions: TypeAsc gives files Beta,
// Gamma, delta then folders alpha, Epsilon, and TypeDesc only swaps the groups. Failed and unread
// rows count as lacking every attribute. Names compare without case: alpha, Beta, delta, Epsilon,
// Gamma. DateTimeAsc runs delta (unread), Gamma (failed), then Beta on 2019-01-31, Epsilon on
// 2019-12-31 and alpha on 2020-02-01.
INSTANTIATE_TEST_SUITE_P(
    Columns, RowStoreSort,
    testing::Values(
        SortCase{"TypeAsc", Column::Type, kAsc, {"Beta.txt", "Gamma.txt", "delta.txt", "alpha", "Epsilon"}},
        SortCase{"TypeDesc", Column::Type, kDesc, {"alpha", "Epsilon", "Beta.txt", "Gamma.txt", "delta.txt"}},
        SortCase{"NameAsc", Column::Name, kAsc, {"alpha", "Beta.txt", "delta.txt", "Epsilon", "Gamma.txt"}},
        SortCase{"NameDesc", Column::Name, kDesc, {"Gamma.txt", "Epsilon", "delta.txt", "Beta.txt", "alpha"}},
        SortCase{"ReadOnlyAsc",
                 Column::ReadOnly,
                 kAsc,
                 {"alpha", "Gamma.txt", "delta.txt", "Epsilon", "Beta.txt"}},
        SortCase{"ReadOnlyDesc",
                 Column::ReadOnly,
                 kDesc,
                 {"Beta.txt", "alpha", "Gamma.txt", "delta.txt", "Epsilon"}},
        SortCase{
            "ArchiveAsc", Column::Archive, kAsc, {"alpha", "Gamma.txt", "delta.txt", "Beta.txt", "Epsilon"}},
        SortCase{"ArchiveDesc",
                 Column::Archive,
                 kDesc,
                 {"Beta.txt", "Epsilon", "alpha", "Gamma.txt", "delta.txt"}},
        SortCase{
            "SystemAsc", Column::System, kAsc, {"Beta.txt", "alpha", "Gamma.txt", "delta.txt", "Epsilon"}},
        SortCase{
            "SystemDesc", Column::System, kDesc, {"Epsilon", "Beta.txt", "alpha", "Gamma.txt", "delta.txt"}},
        SortCase{
            "HiddenAsc", Column::Hidden, kAsc, {"Beta.txt", "Gamma.txt", "delta.txt", "Epsilon", "alpha"}},
        SortCase{
            "HiddenDesc", Column::Hidden, kDesc, {"alpha", "Beta.txt", "Gamma.txt", "delta.txt", "Epsilon"}},
        // Unread before failed before dated; dated in time order, not text order.
        SortCase{"DateTimeAsc",
                 Column::DateTime,
                 kAsc,
                 {"delta.txt", "Gamma.txt", "Beta.txt", "Epsilon", "alpha"}},
        SortCase{"DateTimeDesc",
                 Column::DateTime,
                 kDesc,
                 {"alpha", "Epsilon", "Beta.txt", "Gamma.txt", "delta.txt"}}),
    [](const testing::TestParamInfo<SortCase>& param) { return std::string(param.param.label); });

TEST(RowStoreSorting, DefaultsAreTypeAscendingUnsorted) {
    RowStore store;
    EXPECT_FALSE(store.sorted());
    EXPECT_EQ(store.sortKey(), Column::Type);
    EXPECT_EQ(store.sortOrder(), ListRows::SortOrder::Ascending);
}

// Changing the key while sorted re-sorts at once; rows without read-only keep the name order
// alpha, delta, Epsilon, Gamma, and Beta follows.
TEST(RowStoreSorting, StableSoAnEarlierSortOrdersTies) {
    RowStore store;
    fill(store, sortFixture());
    store.setSortKey(Column::Name);
    store.setSorted(true);
    store.setSortKey(Column::ReadOnly);
    EXPECT_EQ(paths(store), (std::vector<std::string>{"/d/alpha", "/d/delta.txt", "/d/Epsilon",
                                                      "/d/Gamma.txt", "/d/Beta.txt"}));
}

TEST(RowStoreSorting, SwitchingOffKeepsOrderAndSettingsResort) {
    RowStore store;
    fill(store, sortFixture());
    store.setSortKey(Column::Name);
    store.setSorted(true);
    const std::vector<std::string> byName = paths(store);

    // Turning sorting off leaves the sorted order in place.
    store.setSorted(false);
    EXPECT_EQ(paths(store), byName);
    store.addPath("/d/aaa", false);
    EXPECT_EQ(store.path(0), Path("/d/aaa")) << "added on top while not sorted";
    store.setSortOrder(kDesc);
    EXPECT_EQ(store.path(0), Path("/d/aaa")) << "no re-sort while sorting is off";

    // Descending by name puts /d/aaa last; switching to ascending brings it to the top straight
    // away.
    store.setSorted(true);
    EXPECT_EQ(store.path(store.count() - 1), Path("/d/aaa"));
    store.setSortOrder(kAsc);
    EXPECT_EQ(store.path(0), Path("/d/aaa")) << "a new order re-sorts at once";

    // A refresh changes facts; setting the same key again takes them in.
    store.setSortKey(Column::Hidden);
    // Row 0 is /d/aaa, now marked hidden.
    store.setFacts(0, attr::kHidden, at(2001, 1, 1));
    EXPECT_EQ(store.path(0), Path("/d/aaa")) << "new facts alone do not move rows";
    // Setting the same key again re-sorts with the new facts, sending both hidden rows to the
    // bottom.
    store.setSortKey(Column::Hidden);
    // Among the hidden rows the one that stood higher stays first.
    EXPECT_EQ(store.path(store.count() - 2), Path("/d/aaa"));
    EXPECT_EQ(store.path(store.count() - 1), Path("/d/alpha"));
}

// Clearing removes rows only; key, order and the sorted switch survive.
TEST(RowStoreSorting, ClearKeepsSortSettings) {
    RowStore store;
    fill(store, sortFixture());
    store.setSortKey(Column::DateTime);
    store.setSortOrder(kDesc);
    store.setSorted(true);
    store.clear();
    EXPECT_TRUE(store.sorted());
    EXPECT_EQ(store.sortKey(), Column::DateTime);
    EXPECT_EQ(store.sortOrder(), kDesc);
}

TEST(RowStoreSorting, NameUsesTheGivenFoldOncePerRow) {
    // A folding that knows the German umlaut, as the Qt layer's does.
    int calls = 0;
    // Counts each call so the test can check that the name key is folded once per row rather than
    // once per comparison.
    auto germanFold = [&calls](std::string_view text) {
        ++calls;
        std::string folded = RowStore::asciiCaseFold(text);
        for (std::size_t pos = 0; (pos = folded.find("\xC3\x84", pos)) != std::string::npos;) {
            folded.replace(pos, 2, "\xC3\xA4");  // Ä -> ä
        }
        return folded;
    };
    // The literals are split so that each hex escape stops where intended; C++ hex escapes would
    // otherwise swallow a following hex digit such as the "b".
    const std::vector<RowSpec> rows = {{"/d/\xC3\x84"
                                        "b"},
                                       {"/d/\xC3\xA4"
                                        "a"},
                                       {"/d/z"}};

    RowStore ascii;
    fill(ascii, rows);
    ascii.setSortKey(Column::Name);
    // The default fold is ASCII-only, so both non-ASCII names stay after /d/z.
    ascii.setSorted(true);
    // Bytewise, capital Ä (C3 84) stands before small ä (C3 A4).
    EXPECT_EQ(paths(ascii), (std::vector<std::string>{"/d/z",
                                                      "/d/\xC3\x84"
                                                      "b",
                                                      "/d/\xC3\xA4"
                                                      "a"}));

    // The fold is given at construction and used for every name key.
    RowStore german(germanFold);
    fill(german, rows);
    german.setSortKey(Column::Name);
    german.setSorted(true);
    EXPECT_EQ(paths(german), (std::vector<std::string>{"/d/z",
                                                       "/d/\xC3\xA4"
                                                       "a",
                                                       "/d/\xC3\x84"
                                                       "b"}));
    // Three rows plus one folder, since all three rows sit in /d.
    EXPECT_EQ(calls, 3 + 1) << "one key per row and one per folder, not one per comparison";
}

// Captures the paths just before and just after a sort and the newToOld permutation, so that
// after[i] must equal before[newToOld[i]].
class RecordingObserver : public RowStore::SortObserver {
public:
    explicit RecordingObserver(const RowStore& store) : m_store(store) {}
    void rowsAboutToBeSorted() override { before = paths(m_store); }
    void rowsSorted(std::span<const std::uint32_t> newToOld) override {
        after = paths(m_store);
        permutation.assign(newToOld.begin(), newToOld.end());
    }
    std::vector<std::string> before, after;
    std::vector<std::uint32_t> permutation;

private:
    const RowStore& m_store;
};

TEST(RowStoreSorting, ObserverLearnsWhereEachRowWent) {
    RowStore store;
    fill(store, sortFixture());
    RecordingObserver observer(store);
    store.setSortObserver(&observer);
    store.setSortKey(Column::DateTime);
    // Setting a key while sorting is off must not sort, so the observer hears nothing.
    EXPECT_TRUE(observer.permutation.empty()) << "no sort while sorting is off";
    store.setSorted(true);
    ASSERT_EQ(observer.permutation.size(), store.count());
    for (std::size_t i = 0; i < store.count(); ++i) {
        EXPECT_EQ(observer.after[i], observer.before[observer.permutation[i]]);
    }
    // Guards against a vacuous pass: the sort must have moved at least one row.
    EXPECT_NE(observer.after, observer.before);
}

// A long list is sorted aside while the window answers; it must end up as
// the same sort in place leaves it: order, ties, selection, facts, the index.
TEST(RowStoreSorting, SortedAsideLikeInPlace) {
    // One thousand rows above kSortAsideFrom so the long list passes the aside threshold; only
    // aside gets a setAnswer callback, an empty one, and both stores are otherwise filled the
    // same.
    const std::size_t count = RowStore::kSortAsideFrom + 1000;
    RowStore inPlace;
    RowStore aside;
    aside.setAnswer([] {});
    for (RowStore* store : {&inPlace, &aside}) {
        for (std::size_t i = 0; i < count; ++i) {
            // Repeated names in several folders and cases, for ties and folding.
            const std::string name = (i % 3 == 0 ? "N" : "n") + std::to_string((i * 7919) % 20011);
            store->addPath(Path("/d" + std::to_string(i % 5) + "/" + name), i % 11 == 0);
        }
        for (std::size_t row = 0; row < count; ++row) {
            // Every 13th row fails, other 17th rows stay unread, the rest get attributes row % 64
            // and dates spread over 30 years; rows with row % 3 == 1 are selected.
            if (row % 13 == 0)
                store->setFailure(row, Failure{2, "Datei nicht gefunden"});
            else if (row % 17 != 0)
                store->setFacts(row, static_cast<AttributeWord>(row % 64),
                                at(2000 + static_cast<int>(row % 30), 1, 1, std::chrono::seconds(row % 977)));
            store->setSelected(row, row % 3 == 1);
        }
    }
    // A fatal assertion returns only from this lambda, so the loop below still runs the later
    // sorts after a mismatch.
    const auto same = [&] {
        ASSERT_EQ(paths(aside), paths(inPlace));
        ASSERT_EQ(selection(aside), selection(inPlace));
        for (std::size_t row = 0; row < count; ++row) {
            ASSERT_EQ(aside.facts(row), inPlace.facts(row)) << row;
            // lastWrite is compared only for Read rows, the only ones whose facts fill set.
            if (aside.facts(row) == RowStore::Facts::Read) {
                ASSERT_EQ(aside.lastWrite(row), inPlace.lastWrite(row)) << row;
            }
        }
    };
    // Each sort starts from the order the previous one left, so ties must carry over identically
    // in both stores.
    for (const auto& [key, order] :
         std::vector<std::pair<Column, ListRows::SortOrder>>{{Column::Name, kAsc},
                                                             {Column::Type, kDesc},
                                                             {Column::DateTime, kAsc},
                                                             {Column::Hidden, kAsc},
                                                             {Column::Name, kDesc}}) {
        for (RowStore* store : {&inPlace, &aside}) {
            store->setSortKey(key);
            store->setSortOrder(order);
            store->setSorted(true);
        }
        // Labels any failure with the number of the key being sorted.
        SCOPED_TRACE(static_cast<int>(key));
        same();
    }
    // The index made aside finds every row and no other.
    for (std::size_t row = 0; row < count; row += 997)
        EXPECT_TRUE(aside.containsPath(inPlace.path(row)));
    // A path never added must not be found.
    EXPECT_FALSE(aside.containsPath("/d0/weg"));
}

}  // namespace
}  // namespace tolvane::platform
