// The file system cases every backend must pass, run against the native
// backend of the system the tests are built for. What differs between the
// systems (error codes, what a file system keeps) comes from backend_traits.h.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/platform/backend_traits.h"
#include "tests/support/attribute_combinations.h"
#include "tests/support/path_access.h"
#include "tests/support/temp_dir.h"

namespace tolvane::platform {
namespace {

using test::TempDir;

// The expected German reasons. A Failure is compared as code plus reason: the codes come from the
// backend traits for each system, while the reasons are the same everywhere.
constexpr const char* kNotFound = "Datei oder Ordner nicht gefunden";
constexpr const char* kCannotStore = "Das Dateisystem kann dieses Attribut nicht speichern";
constexpr const char* kInvalidDate = "Ungültiges Datum oder ungültige Uhrzeit";
// 100-nanosecond ticks per second, the unit of backend::Times.
constexpr std::int64_t kTicksPerSecond = 10'000'000;

// Builds a FileTime from a UTC calendar time; for example, utc(2002, 5, 7, 12, 5, 9) is 14:05:09
// Berlin summer time, at UTC+2.
FileTime utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    using namespace std::chrono;
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

// Each test gets a fresh temporary folder and its own native file system.
class FileSystemCase : public testing::Test {
protected:
    TempDir m_dir;
    std::unique_ptr<FileSystem> m_fs = makeNativeFileSystem();
};

// ---- Attribute round trips ------------------------------------------------------

using test::allCombinations;
using test::Combination;

class AttributeRoundTrip : public FileSystemCase, public testing::WithParamInterface<Combination> {};

TEST_P(AttributeRoundTrip, ReadsBackAsWrittenOrFailsAndChangesNothing) {
    // Each parameter pairs an attribute word with whether the entry is a folder.
    const auto [word, folder] = GetParam();
    const Path path = folder ? m_dir.makeFolder("entry") : m_dir.makeFile("entry", "x");
    // After a successful write, only the changeable bits and the folder bit are compared.
    const AttributeWord shown = attr::kChangeable | attr::kDirectory;
    // A folder reads back with its directory bit set, so the expected word for a folder is target
    // | kDirectory.
    const AttributeWord folderBit = folder ? attr::kDirectory : 0;

    // Writes the combination, then 0, so every case also checks clearing back from whatever the
    // first write left.
    for (const AttributeWord target : {word, AttributeWord{0}}) {
        const AttributeWord before = tolvane::test::readAttributes(*m_fs, path).value();
        const Status written = tolvane::test::writeAttributes(*m_fs, path, target);
        // keepsFlags settles the expectation on each system: the word reads back exactly, or the
        // write fails with the cannotStore code and the whole word stays as it was before.
        if (test::backend::keepsFlags(target, folder)) {
            ASSERT_TRUE(written.ok()) << written.failure().reason;
            EXPECT_EQ(tolvane::test::readAttributes(*m_fs, path).value() & shown, target | folderBit);
        } else {
            ASSERT_FALSE(written.ok());
            EXPECT_EQ(written.failure(), (Failure{test::backend::codes().cannotStore, kCannotStore}));
            EXPECT_EQ(tolvane::test::readAttributes(*m_fs, path).value(), before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RAshCombinations, AttributeRoundTrip, testing::ValuesIn(allCombinations()),
                         test::CombinationName());

// Sets the changeable bits the file already has, plus the directory and compressed bits; the write
// still succeeds, and the full word reads back unchanged.
TEST_F(FileSystemCase, BitsOutsideTheFourAreIgnoredAndAnEqualWordSucceeds) {
    const Path path = m_dir.makeFile("f", "x");
    const AttributeWord before = tolvane::test::readAttributes(*m_fs, path).value();
    // The folder and compressed bits are never written; the rest as it was.
    ASSERT_TRUE(tolvane::test::writeAttributes(
                    *m_fs, path, (before & attr::kChangeable) | attr::kDirectory | attr::kCompressed)
                    .ok());
    EXPECT_EQ(tolvane::test::readAttributes(*m_fs, path).value(), before);
}

// readFacts must agree with the separate attribute and last-write reads, and it fails on a missing
// path with the same kNotFound reason.
TEST_F(FileSystemCase, ReadFactsAgreesWithTheSingleReads) {
    const Path path = m_dir.makeFile("f", "x");
    const auto facts = tolvane::test::readFacts(*m_fs, path);
    ASSERT_TRUE(facts.ok()) << facts.failure().reason;
    EXPECT_EQ(facts.value().attributes, tolvane::test::readAttributes(*m_fs, path).value());
    EXPECT_EQ(facts.value().lastWrite, tolvane::test::readLastWriteTime(*m_fs, path).value());
    EXPECT_EQ(tolvane::test::readFacts(*m_fs, m_dir.path() / "gone").failure().reason, kNotFound);
}

// ---- A vanished path ----------------------------------------------------------------

enum class Operation { kReadAttributes, kWriteAttributes, kReadTime, kWriteTime, kList };

struct Vanished {
    const char* name;
    Operation operation;
    bool belowAFile;  // else: a name that does not exist in an existing folder
};

class VanishedPath : public FileSystemCase, public testing::WithParamInterface<Vanished> {};

TEST_P(VanishedPath, FailsWithTheSystemsCodeAndAGermanReason) {
    const Vanished& row = GetParam();
    // Below a file the path is "plain/child", with plain a file; otherwise it is the missing name
    // "gone" inside the temporary folder.
    const Path path = row.belowAFile ? m_dir.makeFile("plain") / "child" : m_dir.path() / "gone";
    // Each of the five operations fills `failure` in its own case of the switch.
    Failure failure;
    switch (row.operation) {
        case Operation::kReadAttributes:
            failure = tolvane::test::readAttributes(*m_fs, path).failure();
            break;
        case Operation::kWriteAttributes:
            failure = tolvane::test::writeAttributes(*m_fs, path, attr::kHidden).failure();
            break;
        case Operation::kReadTime:
            failure = tolvane::test::readLastWriteTime(*m_fs, path).failure();
            break;
        case Operation::kWriteTime:
            failure = tolvane::test::writeLastWriteTime(*m_fs, path, {2002, 5, 7, 14, 5, 9}).failure();
            break;
        case Operation::kList:
            failure = tolvane::test::listFolder(*m_fs, path).failure();
            break;
    }
    const auto codes = test::backend::codes();
    // The reason is always kNotFound; only the code differs, being parentIsAFile below a file and
    // notFound otherwise.
    EXPECT_EQ(failure, (Failure{row.belowAFile ? codes.parentIsAFile : codes.notFound, kNotFound}));
}

// Each row's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Operations, VanishedPath,
                         testing::Values(Vanished{"read_attributes", Operation::kReadAttributes, false},
                                         Vanished{"write_attributes", Operation::kWriteAttributes, false},
                                         Vanished{"read_time", Operation::kReadTime, false},
                                         Vanished{"write_time", Operation::kWriteTime, false},
                                         Vanished{"list", Operation::kList, false},
                                         Vanished{"read_attributes_below_a_file", Operation::kReadAttributes,
                                                  true},
                                         Vanished{"write_time_below_a_file", Operation::kWriteTime, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Folders keep their identity ----------------------------------------------------

// tree/sub/f.txt is listed by one pass; before the next, one of its folders is
// moved aside and a new one of the same name made, holding an f.txt of its
// own. The later pass must not take the new folder for the one listed.
struct Replacement {
    const char* name;
    bool anchor;  // the folder dropped from, else the folder below it
};

class FolderReplacedBetweenPasses : public FileSystemCase, public testing::WithParamInterface<Replacement> {};

TEST_P(FolderReplacedBetweenPasses, IsRefusedAsReplaced) {
    // makeFile creates tree and tree/sub on the way.
    m_dir.makeFile("tree/sub/f.txt", "x");
    FolderTable folders;
    // The anchor is keyed by the native absolute path, with make_preferred giving the system's
    // separators; sub is entered as a child of that anchor, and both ids stay valid across passes
    // over the same table.
    const FolderId tree = folders.anchor((m_dir.path() / "tree").make_preferred().native());
    const FolderId sub = folders.child(tree, Path("sub").native());
    const PathString file = Path("f.txt").native();
    // This first listing is the one the later pass must compare against.
    ASSERT_TRUE(m_fs->beginPass(folders)->listFolder(sub).ok());

    // anchor=true moves tree itself; otherwise only tree/sub is moved.
    const Path moved = GetParam().anchor ? Path("tree") : Path("tree/sub");
    std::filesystem::rename(m_dir.path() / moved, m_dir.path() / "elsewhere");
    // Either way, a new tree/sub/f.txt with content "y" now stands at the old path.
    const Path fresh = m_dir.makeFile(moved / (GetParam().anchor ? "sub/f.txt" : "f.txt"), "y");
    const AttributeWord freshBefore = tolvane::test::readAttributes(*m_fs, fresh).value();

    const auto pass = m_fs->beginPass(folders);
    const Failure replaced{test::backend::codes().replaced,
                           "Der Eintrag wurde inzwischen ersetzt oder entfernt"};
    // Listing, reading facts and opening through the old id are all refused with the replaced code
    // and its reason.
    EXPECT_EQ(pass->listFolder(sub).failure(), replaced);
    EXPECT_EQ(pass->readFacts(sub, file, EntryKind::kFile).failure(), replaced);
    EXPECT_EQ(pass->open(sub, file, EntryKind::kFile).failure(), replaced);
    // The new file's attributes are unchanged, so none of the refused calls touched it.
    EXPECT_EQ(tolvane::test::readAttributes(*m_fs, fresh).value(), freshBefore);

    // Once the list is cleared, the folder now there is the one listed.
    folders.clear();
    // The anchor and child are entered anew after the clear, which gives new ids for whatever
    // folders now stand there.
    const FolderId again = folders.child(folders.anchor((m_dir.path() / "tree").make_preferred().native()),
                                         Path("sub").native());
    EXPECT_TRUE(m_fs->beginPass(folders)->readFacts(again, file, EntryKind::kFile).ok());
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderReplacedBetweenPasses,
                         testing::Values(Replacement{"dropped_from", true}, Replacement{"below_it", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Listing ----------------------------------------------------------------------------

TEST_F(FileSystemCase, ListsInTheSystemsOrderWithTheFolderBit) {
    // Four named entries plus 40 numbered ones make the 44 expected: a non-ASCII name, a dot file
    // that must not be skipped, and one folder among them.
    m_dir.makeFile("a.txt");
    m_dir.makeFolder("sub");
    m_dir.makeFile(Path(u8"Ärger über €.txt"));
    m_dir.makeFile(".dot");
    for (int i = 0; i < 40; ++i)
        m_dir.makeFile("n" + std::to_string(i));

    const auto listed = tolvane::test::listFolder(*m_fs, m_dir.path());
    ASSERT_TRUE(listed.ok()) << listed.failure().reason;
    std::vector<Path> names;
    for (const DirEntry& e : listed.value()) {
        names.push_back(e.name);
        // Only "sub" is a folder, no entry is a link, and each name as listed reaches its entry
        // again.
        EXPECT_EQ(e.kind == EntryKind::kFolder, Path(e.name) == "sub") << displayText(e.name);
        EXPECT_FALSE(isLink(e.kind)) << displayText(e.name);
        // The name as given reaches the entry.
        EXPECT_TRUE(tolvane::test::readAttributes(*m_fs, m_dir.path() / e.name).ok()) << displayText(e.name);
    }
    // The order must match the system's own listing call exactly; nothing is sorted.
    EXPECT_EQ(names, test::backend::systemListing(m_dir.path()));
    EXPECT_EQ(names.size(), 44u);
}

TEST_F(FileSystemCase, ListingAnEmptyFolderOrAFile) {
    // An empty folder lists successfully with no entries, while listing a file fails with the
    // listNotAFolder code; its reason is not checked.
    const auto empty = tolvane::test::listFolder(*m_fs, m_dir.makeFolder("empty"));
    ASSERT_TRUE(empty.ok()) << empty.failure().reason;
    EXPECT_TRUE(empty.value().empty());
    EXPECT_EQ(tolvane::test::listFolder(*m_fs, m_dir.makeFile("file")).failure().code,
              test::backend::codes().listNotAFolder);
}

// ---- Last-write time -------------------------------------------------------------------

class TimeCase : public FileSystemCase {
protected:
    // The expected UTC values assume Berlin offsets, so a test is skipped when the zone cannot be
    // made Central European; a skip from SetUp keeps the test body from running.
    void SetUp() override {
        test::backend::useBerlinAndGerman();
        if (const std::string why = test::backend::notCentralEurope(); !why.empty())
            GTEST_SKIP() << why;
    }
};

// A local wall time to write and the UTC time expected to read back.
struct BerlinDate {
    const char* name;
    LocalDateTime local;
    FileTime expected;
};

class BerlinDateOnDisk : public TimeCase, public testing::WithParamInterface<BerlinDate> {};

TEST_P(BerlinDateOnDisk, IsStoredWithTheOffsetInForceAtThatDate) {
    const Path path = m_dir.makeFile("f", "x");
    const Status status = tolvane::test::writeLastWriteTime(*m_fs, path, GetParam().local);
    ASSERT_TRUE(status.ok()) << status.failure().reason;
    EXPECT_EQ(tolvane::test::readLastWriteTime(*m_fs, path).value(), GetParam().expected);
}

// Winter adds one hour and summer two; 02:30 on 2024-03-31 does not exist and is stored as 01:30
// UTC, the same as 03:30 summer time; the repeated 02:30 on 2024-10-27 takes its first, summer
// occurrence (00:30 UTC); the rows for 1980 and 2099 show the offset still applied at those edges.
INSTANTIATE_TEST_SUITE_P(
    Dates, BerlinDateOnDisk,
    testing::Values(BerlinDate{"winter", {2002, 1, 15, 10, 20, 30}, utc(2002, 1, 15, 9, 20, 30)},
                    BerlinDate{"summer", {2002, 5, 7, 14, 5, 9}, utc(2002, 5, 7, 12, 5, 9)},
                    BerlinDate{"before_gap", {2024, 3, 31, 1, 59, 59}, utc(2024, 3, 31, 0, 59, 59)},
                    BerlinDate{"gap_moves_forward", {2024, 3, 31, 2, 30, 0}, utc(2024, 3, 31, 1, 30, 0)},
                    BerlinDate{"after_gap", {2024, 3, 31, 3, 0, 0}, utc(2024, 3, 31, 1, 0, 0)},
                    BerlinDate{"repeated_hour_first", {2024, 10, 27, 2, 30, 0}, utc(2024, 10, 27, 0, 30, 0)},
                    BerlinDate{"after_repeat", {2024, 10, 27, 3, 0, 0}, utc(2024, 10, 27, 2, 0, 0)},
                    BerlinDate{"first_second_of_1980", {1980, 1, 1, 0, 0, 0}, utc(1979, 12, 31, 23, 0, 0)},
                    BerlinDate{"end_of_2099", {2099, 12, 31, 23, 59, 59}, utc(2099, 12, 31, 22, 59, 59)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TimeCase, OnlyTheLastWriteTimeChangesAndWithoutFraction) {
    const Path path = m_dir.makeFile("f", "x");
    // Gives every time a sub-second part first; the assertion then makes sure that part is there,
    // so that a whole-second result proves the fraction was dropped.
    test::backend::setTimesWithFractions(path);
    const auto before = test::backend::readTimes(path);
    ASSERT_NE(before.lastWrite % kTicksPerSecond, 0);

    ASSERT_TRUE(tolvane::test::writeLastWriteTime(*m_fs, path, {2002, 5, 7, 14, 5, 9}).ok());
    const auto after = test::backend::readTimes(path);
    // The expected time is turned into ticks by scaling its count by kTicksPerSecond, so the check
    // is exact to the tick.
    EXPECT_EQ(after.lastWrite, utc(2002, 5, 7, 12, 5, 9).time_since_epoch().count() * kTicksPerSecond);
    EXPECT_EQ(after.lastAccess, before.lastAccess);
    EXPECT_EQ(after.creation, before.creation);
}

TEST_F(TimeCase, AReadOnlyFileGetsItsTimeAndStaysReadOnly) {
    const Path path = m_dir.makeFile("f", "x");
    // Keeps only the changeable bits, then adds read-only, so the later comparison checks exactly
    // that the time write left the read-only bit set.
    const AttributeWord word = tolvane::test::readAttributes(*m_fs, path).value() & attr::kChangeable;
    ASSERT_TRUE(tolvane::test::writeAttributes(*m_fs, path, word | attr::kReadOnly).ok());
    const Status status = tolvane::test::writeLastWriteTime(*m_fs, path, {2002, 5, 7, 14, 5, 9});
    ASSERT_TRUE(status.ok()) << status.failure().reason;
    EXPECT_EQ(tolvane::test::readLastWriteTime(*m_fs, path).value(), utc(2002, 5, 7, 12, 5, 9));
    EXPECT_EQ(tolvane::test::readAttributes(*m_fs, path).value() & attr::kChangeable, word | attr::kReadOnly);
}

TEST_F(TimeCase, AFolderGetsItsTime) {
    const Path path = m_dir.makeFolder("d");
    ASSERT_TRUE(tolvane::test::writeLastWriteTime(*m_fs, path, {2002, 1, 15, 10, 20, 30}).ok());
    EXPECT_EQ(tolvane::test::readLastWriteTime(*m_fs, path).value(), utc(2002, 1, 15, 9, 20, 30));
}

// What an undo does: the last-write time comes back to the tick, through the
// entry's own handle; another file than the state's is refused, unwritten.
TEST_F(FileSystemCase, RestorePutsBackTheExactTimeAndRefusesAnotherFile) {
    const Path path = m_dir.makeFile("f", "x");
    const Path other = m_dir.makeFile("g", "x");
    test::backend::setTimesWithFractions(path);
    test::backend::setTimesWithFractions(other);
    FolderTable folders;
    // The temporary folder itself is the anchor, and f and g are opened as files inside it.
    const FolderId folder = folders.anchor(Path(m_dir.path()).make_preferred().native());
    const auto pass = m_fs->beginPass(folders);
    auto entry = pass->open(folder, Path("f").native(), EntryKind::kFile);
    ASSERT_TRUE(entry.ok());
    // Captured before the write, while the times still carry their fractions.
    const EntryState earlier = entry.value()->state();
    const auto before = test::backend::readTimes(path);
    ASSERT_NE(before.lastWrite % kTicksPerSecond, 0);
    ASSERT_TRUE(entry.value()->writeLastWriteTime({2002, 5, 7, 14, 5, 9}).ok());
    // restore must bring lastWrite back to the exact tick, and state() must again equal the
    // captured state.
    const Status restored = entry.value()->restore(earlier);
    ASSERT_TRUE(restored.ok()) << restored.failure().reason;
    EXPECT_EQ(test::backend::readTimes(path).lastWrite, before.lastWrite);
    EXPECT_EQ(entry.value()->state(), earlier);

    auto another = pass->open(folder, Path("g").native(), EntryKind::kFile);
    ASSERT_TRUE(another.ok());
    const auto otherBefore = test::backend::readTimes(other);
    // Restoring f's state onto g is refused with the replaced code, and g's last-write time stays
    // as it was.
    const Status refused = another.value()->restore(earlier);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().code, test::backend::codes().replaced);
    EXPECT_EQ(test::backend::readTimes(other).lastWrite, otherBefore.lastWrite);
}

TEST_F(TimeCase, NoDateIsRefusedWithoutTouchingTheFile) {
    const Path path = m_dir.makeFile("f");
    const FileTime before = tolvane::test::readLastWriteTime(*m_fs, path).value();
    // None of these exists: 2100 is no leap year, and month 13, hour 24 and second 60 are out of
    // range. Each is refused with the invalidDate code and reason, and after all four the file's
    // time is unchanged.
    for (const LocalDateTime& local :
         {LocalDateTime{2100, 2, 29, 0, 0, 0}, LocalDateTime{2002, 13, 1, 0, 0, 0},
          LocalDateTime{2002, 1, 1, 24, 0, 0}, LocalDateTime{2002, 1, 1, 0, 0, 60}}) {
        EXPECT_EQ(tolvane::test::writeLastWriteTime(*m_fs, path, local).failure(),
                  (Failure{test::backend::codes().invalidDate, kInvalidDate}));
    }
    EXPECT_EQ(tolvane::test::readLastWriteTime(*m_fs, path).value(), before);
}

// ---- Date text ------------------------------------------------------------------------------

struct DateText {
    const char* name;
    FileTime time;
    const char* expected;
};

// Needs no file system, so it derives from TestWithParam directly; it skips unless both the time
// zone and the regional settings could be set.
class GermanDateText : public testing::TestWithParam<DateText> {
protected:
    void SetUp() override {
        test::backend::useBerlinAndGerman();
        for (const std::string& why : {test::backend::notCentralEurope(), test::backend::notGermanRegion()})
            if (!why.empty())
                GTEST_SKIP() << why;
    }
};

TEST_P(GermanDateText, ShortDateBlankLongTimeOrDateAloneAtMidnight) {
    EXPECT_EQ(makeNativeRegionalFormat()->dateTimeText(GetParam().time), GetParam().expected);
}

// The text gives the short date, a blank and the long time in Berlin time, or the date alone at
// exactly local midnight: 22:00:00 UTC on 6 May 2002 is 00:00 summer time on 7 May, and one second
// later the time is shown.
INSTANTIATE_TEST_SUITE_P(
    Times, GermanDateText,
    testing::Values(DateText{"summer", utc(2002, 5, 7, 12, 5, 9), "07.05.2002 14:05:09"},
                    DateText{"winter", utc(2002, 1, 15, 9, 20, 30), "15.01.2002 10:20:30"},
                    DateText{"midnight", utc(2002, 5, 6, 22, 0, 0), "07.05.2002"},
                    DateText{"one_second_after_midnight", utc(2002, 5, 6, 22, 0, 1), "07.05.2002 00:00:01"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tolvane::platform
