/*
 * Runs ApplyRun::SetNewAttributes on a real temporary folder through a file system wrapper that
 * counts calls per path, injects chosen failures and records each attribute word written, with a
 * recording UI that hands back queued yes/no answers and keeps progress values, hints, busy
 * changes and messages. The fixture lists paths into a RowStore, the test sets the boxes, the
 * touch flag and the date, and run() starts a fresh ApplyRun and checks the window state it
 * leaves. Cases cover the bottom-up order and selection, folders, grey boxes, vanished entries
 * with Ja and Nein, work written ahead by several threads and put back after a Nein, failing times
 * and attributes, and a medium mounted read-only.
 */
#include "changes/apply_run.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <thread>
#include <vector>

#include "platform/row_store.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/path_access.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"
#include "worklist/row_pool.h"

namespace tolvane::changes {
namespace {

using platform::AttributeWord;
using platform::Failure;
using platform::LocalDateTime;
using platform::Path;
using test::FailingFileSystem;
using worklist::BoxState;
namespace attr = platform::attr;

// Short names for the three box states, so each four-box array in the cases reads as one row in R,
// A, S, H order.
constexpr BoxState kGrey = BoxState::Grey;
constexpr BoxState kOn = BoxState::Checked;
constexpr BoxState kOff = BoxState::Unchecked;

// Prefix of the hint shown for each entry the run handles; expected hint lists append the entry's
// path to it.
const std::string kApplying = "Attribute werden übertragen: ";

// The real file system, with every attribute word it is asked to write recorded.
class RecordingFileSystem : public FailingFileSystem {
public:
    // The hook is set once here, so every test using this fixture records without further setup.
    RecordingFileSystem() {
        // Written by many threads at once on a share.
        beforeWriteAttributes = [this](const Path&, AttributeWord word) {
            // The lock keeps concurrent push_back calls from pool threads from corrupting the
            // vector; the order of the words is the order the threads took the lock, not list
            // order.
            const std::lock_guard lock(m_writtenMutex);
            written.push_back(word);
        };
    }
    // Words passed to attribute writes during the run; tests read it only after run() has
    // returned.
    std::vector<AttributeWord> written;

private:
    std::mutex m_writtenMutex;
};

class ApplyRunTest : public testing::Test {
protected:
    // Lists the paths top to bottom, all selected.
    void list(const std::vector<Path>& paths) {
        // Added in reverse so that row n ends up holding paths[n]; the tests use the same index
        // for a row and its path.
        for (auto it = paths.rbegin(); it != paths.rend(); ++it)
            m_rows.addPath(*it, std::filesystem::is_directory(*it));
    }

    // Files "1" .. "count" with `word`, listed in that order.
    std::vector<Path> files(int count, AttributeWord word = 0) {
        std::vector<Path> paths;
        for (int n = 1; n <= count; ++n) {
            // Files are named by their number from 1, so paths[0] is "1" and paths[count - 1] is
            // the number count.
            paths.push_back(m_dir.makeFile(std::to_string(n), "x"));
            // The word is written through m_fs.real() before any run, so each file starts from a
            // known word; EXPECT rather than ASSERT lets setup go on past one failed write.
            EXPECT_TRUE(tolvane::test::writeAttributes(m_fs.real(), paths.back(), word).ok());
        }
        list(paths);
        return paths;
    }

    // The run as the window starts it, and the window's refresh after it.
    ApplyRun::Outcome run() {
        // A new ApplyRun per call, with the recording UI in all three UI roles and the plan built
        // from the current box, touch and date fields, so a test sets those fields before calling
        // run().
        ApplyRun applyRun(m_rows, m_ui, m_ui, m_ui, m_fs);
        const ApplyRun::Outcome outcome = applyRun.SetNewAttributes(ApplyPlan{m_boxes, m_touch, m_when});
        // Counts finished runs; tests expect exactly one, so a run that never returns or a second
        // call shows up.
        ++m_refreshes;
        // The window refreshes last: after the closing hint, the reset bar and the pointer.
        EXPECT_EQ(m_ui.progressValue, 0);
        EXPECT_FALSE(m_ui.busy);
        // Either closing hint is accepted here; the tests that care check which one through the
        // outcome and m_ui.hints.
        EXPECT_TRUE(m_ui.panelText(platform::StatusBar::kHints) == "Fertig" ||
                    m_ui.panelText(platform::StatusBar::kHints) == "Abgebrochen");
        return outcome;
    }

    AttributeWord flags(const Path& path) {
        // Masked to kChangeable so bits the file system reports besides the four boxes, such as
        // the folder bit, do not enter comparisons.
        return tolvane::test::readAttributes(m_fs.real(), path).value() & attr::kChangeable;
    }

    LocalDateTime localTime(const Path& path) {
        const std::time_t t =
            tolvane::test::readLastWriteTime(m_fs.real(), path).value().time_since_epoch().count();
        std::tm tm{};
        ::localtime_r(&t, &tm);
        // The count is handed to localtime_r as a time_t and the tm fields shifted back: tm_year
        // counts from 1900 and tm_mon from 0, so tm_year 102 and tm_mon 4 give 2002 and 5.
        return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }

    // The exact question the run is expected to ask, built from the same failure; ENOENT, for
    // example, ends its reason with "(Code 2)".
    static std::string question(const Path& path, const Failure& failure) {
        return "Folgendes Objekt ließ sich nicht bearbeiten:\n" + path.string() + "\n\nGrund:\n" +
               failure.reason + " (Code " + std::to_string(failure.code) + ")\n\nMöchten Sie fortsetzen?";
    }

    // Every message is also checked to be a question with the stop icon, so a test comparing
    // questions() fails on any other kind of message.
    std::vector<std::string> questions() const {
        std::vector<std::string> texts;
        for (const auto& message : m_ui.messages) {
            EXPECT_TRUE(message.question);
            EXPECT_EQ(message.icon, platform::UserInterface::Icon::Stop);
            texts.push_back(message.text);
        }
        return texts;
    }

    test::TempDir m_dir;
    RecordingFileSystem m_fs;
    platform::RowStore m_rows;
    test::RecordingUi m_ui;
    std::array<BoxState, 4> m_boxes{kGrey, kGrey, kGrey, kGrey};  // R, A, S, H
    bool m_touch = false;
    DateTimeValue m_when{{14, 5, 9, 7, 5, 2002}};  // 07.05.2002 14:05:09
    // The same moment as m_when in LocalDateTime's year-first order, which is what localTime()
    // returns for an entry whose time was written.
    const LocalDateTime m_whenLocal{2002, 5, 7, 14, 5, 9};
    int m_refreshes = 0;
};

TEST_F(ApplyRunTest, WalksLastToFirstCountingEveryEntryAndHandlingOnlySelectedOnes) {
    const std::vector<Path> paths = files(5);
    m_rows.setSelected(1, false);
    m_rows.setSelected(3, false);
    m_boxes = {kOn, kGrey, kGrey, kGrey};

    // Rows 1 and 3 are unselected, yet the progress maximum stays 5: every row counts, handled or
    // not.
    EXPECT_EQ(run(), ApplyRun::Outcome::Finished);

    EXPECT_EQ(m_ui.progressMinimum, 0);
    EXPECT_EQ(m_ui.progressMaximum, 5);
    // Reset, one value per entry (never the maximum), reset again.
    EXPECT_EQ(m_ui.progressValues, (std::vector<std::int64_t>{0, 0, 1, 2, 3, 4, 0}));
    // Only the three selected entries name themselves in the hint, from the last row up, then the
    // closing hint.
    EXPECT_EQ(m_ui.hints,
              (std::vector<std::string>{kApplying + paths[4].string(), kApplying + paths[2].string(),
                                        kApplying + paths[0].string(), "Fertig"}));
    // Unselected entries are never even read, and keep the word 0 files() gave them.
    for (const std::size_t unselected : {1u, 3u}) {
        EXPECT_EQ(m_fs.callCount(FailingFileSystem::Operation::kReadEntry, paths[unselected]), 0);
        EXPECT_EQ(flags(paths[unselected]), 0u);
    }
    for (const std::size_t selected : {0u, 2u, 4u})
        EXPECT_EQ(flags(paths[selected]), attr::kReadOnly);
    EXPECT_EQ(m_ui.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(m_ui.messages.empty());
    EXPECT_EQ(m_refreshes, 1);
    // Each entry handled is read once: the word the boxes change is the one read.
    for (const std::size_t selected : {0u, 2u, 4u})
        EXPECT_EQ(m_fs.callCount(FailingFileSystem::Operation::kReadEntry, paths[selected]), 1);
}

struct ReadOnlyCase {
    const char* name;
    BoxState readOnlyBox;
    AttributeWord after;
};

class ReadOnlyFileWithNewTime : public ApplyRunTest, public testing::WithParamInterface<ReadOnlyCase> {};

// The file starts read-only and archived with m_touch set: in every case the new time arrives, A
// stays through grey and S is added, so only R follows the parameter; unticked_clears turns R|A
// into A|S.
TEST_P(ReadOnlyFileWithNewTime, GetsTheTimeAndTheBoxesAttributes) {
    const Path file = files(1, attr::kReadOnly | attr::kArchive)[0];
    m_touch = true;
    m_boxes = {GetParam().readOnlyBox, kGrey, kOn, kGrey};

    EXPECT_EQ(run(), ApplyRun::Outcome::Finished);
    EXPECT_EQ(localTime(file), m_whenLocal);
    EXPECT_EQ(flags(file), GetParam().after);
    EXPECT_TRUE(m_ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ReadOnlyFileWithNewTime,
    testing::Values(ReadOnlyCase{"grey_keeps", kGrey, attr::kReadOnly | attr::kArchive | attr::kSystem},
                    ReadOnlyCase{"ticked_sets", kOn, attr::kReadOnly | attr::kArchive | attr::kSystem},
                    ReadOnlyCase{"unticked_clears", kOff, attr::kArchive | attr::kSystem}),
    [](const auto& p) { return std::string(p.param.name); });

// Archive and hidden ticked, read-only and system cleared, on a folder with a file inside it and
// the touch flag set.
TEST_F(ApplyRunTest, AFolderChangesItsAttributesButNeverItsTime) {
    const Path folder = m_dir.makeFolder("folder");
    const Path file = m_dir.makeFile("folder/inside", "x");
    list({folder});
    const platform::FileTime before = tolvane::test::readLastWriteTime(m_fs.real(), folder).value();
    m_touch = true;
    m_boxes = {kOff, kOn, kOff, kOn};

    EXPECT_EQ(run(), ApplyRun::Outcome::Finished);
    EXPECT_EQ(tolvane::test::readLastWriteTime(m_fs.real(), folder).value(), before);
    EXPECT_EQ(m_fs.callCount(FailingFileSystem::Operation::kWriteLastWriteTime, folder), 0);
    EXPECT_EQ(flags(folder), attr::kArchive | attr::kHidden);
    // Only the listed entry is handled, not what lies below it.
    EXPECT_EQ(m_fs.callCount(FailingFileSystem::Operation::kReadEntry, file), 0);
    // The folder bit is never written back.
    ASSERT_EQ(m_fs.written.size(), 1u);
    // Exactly one word is written, and it holds the two ticked flags without the folder bit the
    // entry reports.
    EXPECT_EQ(m_fs.written[0], attr::kArchive | attr::kHidden);
}

TEST_F(ApplyRunTest, AllBoxesGreyKeepEveryFlag) {
    std::vector<Path> paths;
    std::vector<AttributeWord> words;
    // Steps through 0 up to kChangeable and keeps only words made of changeable bits, so every
    // combination of those bits gets its own file named after its number.
    for (AttributeWord word = 0; word <= attr::kChangeable; ++word) {
        if ((word & ~attr::kChangeable) != 0)
            continue;
        paths.push_back(m_dir.makeFile("f" + std::to_string(word), "x"));
        ASSERT_TRUE(tolvane::test::writeAttributes(m_fs.real(), paths.back(), word).ok());
        words.push_back(word);
    }
    // A dot-name is always hidden: grey keeps that too, without a failure.
    paths.push_back(m_dir.makeFile(".dotfile", "x"));
    // The hidden flag is expected from the dot-name alone, without writing it first.
    words.push_back(attr::kHidden);
    paths.push_back(m_dir.makeFolder("folder"));
    ASSERT_TRUE(
        tolvane::test::writeAttributes(m_fs.real(), paths.back(), attr::kSystem | attr::kReadOnly).ok());
    words.push_back(attr::kSystem | attr::kReadOnly);
    list(paths);

    EXPECT_EQ(run(), ApplyRun::Outcome::Finished);
    for (std::size_t n = 0; n < paths.size(); ++n)
        EXPECT_EQ(flags(paths[n]), words[n]) << paths[n];
    EXPECT_TRUE(m_ui.messages.empty());
    // With m_touch false no time is written; one entry stands for all of them here.
    EXPECT_EQ(m_fs.callCount(FailingFileSystem::Operation::kWriteLastWriteTime, paths[0]), 0);
}

// Positions 2 and 5 of six were deleted after they were listed.
class VanishedEntries : public ApplyRunTest {
protected:
    void SetUp() override {
        m_paths = files(6);
        // Indices 1 and 4 are removed, the second and fifth files; the run meets index 4 first
        // because it goes from the bottom.
        std::filesystem::remove(m_paths[1]);
        std::filesystem::remove(m_paths[4]);
        m_boxes = {kOn, kGrey, kGrey, kGrey};
    }
    std::vector<Path> m_paths;
};

TEST_F(VanishedEntries, YesGoesOnToTheNextFailureInListOrderFromTheBottom) {
    m_ui.answers = {true, true};
    EXPECT_EQ(run(), ApplyRun::Outcome::Finished);

    // The expected failure is what reading the missing file directly gives, so its code and reason
    // match what the run sees.
    const Failure failure = tolvane::test::readAttributes(m_fs.real(), m_paths[1]).failure();
    EXPECT_EQ(failure.code, ENOENT);
    EXPECT_EQ(questions(),
              (std::vector<std::string>{question(m_paths[4], failure), question(m_paths[1], failure)}));
    for (const std::size_t kept : {0u, 2u, 3u, 5u})
        EXPECT_EQ(flags(m_paths[kept]), attr::kReadOnly);
    // The dialog leaves the hint alone: the entry before the failed one is still named.
    EXPECT_EQ(m_ui.hints.back(), "Fertig");
    // Four hints for the four entries that still exist plus the closing hint: a vanished entry
    // adds no hint of its own.
    EXPECT_EQ(m_ui.hints.size(), 5u);
    EXPECT_EQ(m_refreshes, 1);
}

TEST_F(VanishedEntries, NoStopsAtOnceAndLeavesTheRestUntouched) {
    m_ui.answers = {false};
    EXPECT_EQ(run(), ApplyRun::Outcome::Cancelled);

    const Failure failure = tolvane::test::readAttributes(m_fs.real(), m_paths[4]).failure();
    EXPECT_EQ(questions(), (std::vector<std::string>{question(m_paths[4], failure)}));
    // Index 5 is below the failure and was handled before the question, so it keeps its new
    // read-only flag.
    EXPECT_EQ(flags(m_paths[5]), attr::kReadOnly);
    for (const std::size_t untouched : {0u, 2u, 3u})
        EXPECT_EQ(flags(m_paths[untouched]), 0u);
    // Entries may have been opened ahead of the run; none after the answer is written to.
    for (const std::size_t untouched : {0u, 1u, 2u, 3u}) {
        EXPECT_EQ(m_fs.callCount(FailingFileSystem::Operation::kWriteAttributes, m_paths[untouched]), 0);
        EXPECT_EQ(m_fs.callCount(FailingFileSystem::Operation::kWriteLastWriteTime, m_paths[untouched]), 0);
    }
    EXPECT_EQ(m_ui.hints, (std::vector<std::string>{kApplying + m_paths[5].string(), "Abgebrochen"}));
    // Reset, value 0 for index 5, value 1 for index 4 where Nein came, then the closing reset:
    // nothing for rows not reached.
    EXPECT_EQ(m_ui.progressValues, (std::vector<std::int64_t>{0, 0, 1, 0}));
    EXPECT_EQ(m_ui.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(m_refreshes, 1);
}

// On a share the entries are opened and written by many threads ahead of the
// run's order; the questions still come in that order, and a "Nein" leaves
// every entry after the failed one as it was, to the nanosecond.
// Where the run writes ahead by several threads: on a share, and locally
// over a long list (when the machine has more than one core).
struct AheadCase {
    const char* name;
    bool share;
    int files;
};

class WrittenAhead : public ApplyRunTest, public testing::WithParamInterface<AheadCase> {
protected:
    void SetUp() override {
        // Makes the run treat the folder as a share, the case in which it works ahead with several
        // threads.
        m_fs.seemsRemote = GetParam().share;
        // At least 500 files are needed, since indices 499 and 99 are removed below.
        m_paths = files(GetParam().files);
        for (const Path& path : m_paths)
            m_times.push_back(std::filesystem::last_write_time(path));
        // From the bottom: 500 is the first failure (Ja), 100 the second (Nein).
        std::filesystem::remove(m_paths[499]);
        std::filesystem::remove(m_paths[99]);
        // Read-only ticked and hidden cleared on files that start at 0, so every handled entry
        // ends with read-only alone.
        m_boxes = {kOn, kGrey, kGrey, kOff};
        m_touch = true;
        m_ui.answers = {true, false};
    }

    // Whether entry `n` holds what it held before the run.
    bool untouched(std::size_t n) {
        // Both the flags and the modification time must be as before; a write put back with a
        // different time fails here.
        return flags(m_paths[n]) == 0 && std::filesystem::last_write_time(m_paths[n]) == m_times[n];
    }

    static bool writtenAhead() {
        // Mirrors when the run writes ahead: always on a share, locally only from
        // RowPool::kLocalFrom rows and with more than one core.
        return GetParam().share ||
               (static_cast<std::size_t>(GetParam().files) >= worklist::RowPool::kLocalFrom &&
                std::thread::hardware_concurrency() > 1);
    }

    std::vector<Path> m_paths;
    std::vector<std::filesystem::file_time_type> m_times;
};

TEST_P(WrittenAhead, QuestionsInOrderAndNoLeavesTheRestAsItWas) {
    EXPECT_EQ(run(), ApplyRun::Outcome::Cancelled);
    const Failure gone = tolvane::test::readAttributes(m_fs.real(), m_paths[99]).failure();
    EXPECT_EQ(questions(),
              (std::vector<std::string>{question(m_paths[499], gone), question(m_paths[99], gone)}));
    for (std::size_t n = 0; n < m_paths.size(); ++n) {
        if (n == 499 || n == 99)
            continue;
        // Indices above 99 lie between the two failures or below them and were handled before the
        // Nein, so they keep both the flag and the new time.
        if (n > 99) {
            EXPECT_EQ(flags(m_paths[n]), attr::kReadOnly) << n;
            EXPECT_EQ(localTime(m_paths[n]), m_whenLocal) << n;
        } else {
            EXPECT_TRUE(untouched(n)) << n;
        }
        // Working ahead must not read an entry twice: at most one read each, and none for entries
        // never reached.
        EXPECT_LE(m_fs.callCount(FailingFileSystem::Operation::kReadEntry, m_paths[n]), 1) << n;
    }
    EXPECT_EQ(m_ui.hints.back(), "Abgebrochen");
}

TEST_P(WrittenAhead, WhatCannotBePutBackIsSaid) {
    // Index 98 is the first entry after the Nein in run order, so it is the first one a write
    // ahead would have to put back.
    m_fs.failOn(FailingFileSystem::Operation::kRestore, m_paths[98], {13, "Zugriff verweigert"});
    EXPECT_EQ(run(), ApplyRun::Outcome::Cancelled);
    if (!writtenAhead()) {
        // Written one after the other: nothing after the "Nein" was touched.
        EXPECT_EQ(m_fs.callCount(FailingFileSystem::Operation::kRestore, m_paths[98]), 0);
        EXPECT_EQ(m_ui.messages.size(), 2u);
        return;
    }
    // Two questions, then one message naming what could not be put back, with the reason from the
    // injected failure.
    ASSERT_EQ(m_ui.messages.size(), 3u);
    EXPECT_EQ(m_ui.messages[2].text,
              "Folgende Objekte wurden im Voraus bearbeitet und ließen sich nicht zurücksetzen:\n" +
                  m_paths[98].string() + " (Zugriff verweigert)");
    EXPECT_EQ(m_ui.messages[2].icon, platform::UserInterface::Icon::Stop);
    // Index 98 itself is left out: its restore was made to fail.
    for (std::size_t n = 0; n < 98; ++n)
        EXPECT_TRUE(untouched(n)) << n;
}

// What was written ahead and put back after the "Nein" holds its stored
// value byte for byte again: bare hex text, or no value at all.
TEST_P(WrittenAhead, ANoPutsBackTheStoredValuesByteForByte) {
    constexpr const char* kName = "user.DOSATTRIB";
    // Reads the raw bytes of the extended attribute, or nullopt when the entry has none, so "no
    // value" and "empty value" stay apart.
    const auto value = [&](const Path& path) -> std::optional<std::string> {
        char buffer[256];
        const ssize_t got = ::lgetxattr(path.c_str(), kName, buffer, sizeof buffer);
        if (got < 0)
            return std::nullopt;
        return std::string(buffer, static_cast<std::size_t>(got));
    };
    std::vector<std::optional<std::string>> before(m_paths.size());
    for (std::size_t n = 0; n < m_paths.size(); ++n) {
        if (n == 499 || n == 99)
            continue;
        // Even entries get the bare text "0x20", odd ones no value at all; the result of the
        // removal is not checked because there may be nothing to remove.
        if (n % 2 == 0)
            ASSERT_EQ(::lsetxattr(m_paths[n].c_str(), kName, "0x20", 4, 0), 0);
        else
            ::lremovexattr(m_paths[n].c_str(), kName);
        before[n] = value(m_paths[n]);
    }
    EXPECT_EQ(run(), ApplyRun::Outcome::Cancelled);
    for (std::size_t n = 0; n < 99; ++n)
        EXPECT_EQ(value(m_paths[n]), before[n]) << n;
    // Index 100 was handled before the failure, so its stored value must differ from the one set
    // above.
    EXPECT_NE(value(m_paths[100]), before[100]) << "written before the failure, and kept";
}

// Both failing indices lie inside each list; writtenAhead() decides per case which branch of
// WhatCannotBePutBackIsSaid applies.
INSTANTIATE_TEST_SUITE_P(LocalAndShare, WrittenAhead,
                         testing::Values(AheadCase{"ShortLocal", false, 600},
                                         AheadCase{"LongLocal", false, 1200}, AheadCase{"Share", true, 600}),
                         [](const testing::TestParamInfo<AheadCase>& param) {
                             return std::string(param.param.name);
                         });

// A time that cannot be written is a failure like any other, and the entry's
// attributes are still written before the question.
TEST_F(ApplyRunTest, ATimeThatCannotBeWrittenAsksAfterTheAttributesAreWritten) {
    const std::vector<Path> paths = files(3, attr::kReadOnly);
    // EPERM, so the expected question ends with "(Code 1)".
    const Failure denied{EPERM, "Zugriff verweigert"};
    m_fs.failOn(FailingFileSystem::Operation::kWriteLastWriteTime, paths[1], denied);
    const platform::FileTime before = tolvane::test::readLastWriteTime(m_fs.real(), paths[1]).value();
    m_touch = true;
    m_boxes = {kGrey, kOn, kGrey, kGrey};
    m_ui.answers = {true};

    EXPECT_EQ(run(), ApplyRun::Outcome::Finished);
    EXPECT_EQ(questions(), (std::vector<std::string>{question(paths[1], denied)}));
    // The entry whose time failed keeps its old time, while its neighbours above and below get the
    // new one.
    EXPECT_EQ(tolvane::test::readLastWriteTime(m_fs.real(), paths[1]).value(), before);
    for (const Path& path : paths)
        EXPECT_EQ(flags(path), attr::kReadOnly | attr::kArchive) << path;  // never left cleared
    EXPECT_EQ(localTime(paths[0]), m_whenLocal);
    EXPECT_EQ(localTime(paths[2]), m_whenLocal);
}

TEST_F(ApplyRunTest, AnAttributeFailureAsksAndKeepsTheTimeAlreadyWritten) {
    // Clearing hidden from a dot-name is a real failure of the file system.
    const Path dot = m_dir.makeFile(".profile", "x");
    list({dot});
    m_touch = true;
    m_boxes = {kGrey, kGrey, kGrey, kOff};
    m_ui.answers = {false};

    EXPECT_EQ(run(), ApplyRun::Outcome::Cancelled);
    // The expected failure is made by the same write done directly, so the reason text is the
    // system's own.
    const Failure failure = tolvane::test::writeAttributes(m_fs.real(), dot, 0).failure();
    EXPECT_EQ(questions(), (std::vector<std::string>{question(dot, failure)}));
    // The time was written before the failing attribute write and stays written after the Nein.
    EXPECT_EQ(localTime(dot), m_whenLocal);
    EXPECT_EQ(flags(dot), attr::kHidden);
}

// Both writes fail on one entry, yet only one question comes, and it carries the time's failure,
// not the attribute's.
TEST_F(ApplyRunTest, WhenTimeAndAttributesFailTheTimeFailureIsAsked) {
    const Path file = files(1)[0];
    const Failure time{EPERM, "Zugriff verweigert"};
    m_fs.failOn(FailingFileSystem::Operation::kWriteLastWriteTime, file, time);
    m_fs.failOn(FailingFileSystem::Operation::kWriteAttributes, file, {EIO, "Ein-/Ausgabefehler"});
    m_touch = true;
    m_boxes = {kOn, kGrey, kGrey, kGrey};

    EXPECT_EQ(run(), ApplyRun::Outcome::Finished);
    EXPECT_EQ(questions(), (std::vector<std::string>{question(file, time)}));
}

// A real failure without injection: a medium mounted read-only.
class ReadOnlyMount : public ApplyRunTest {
protected:
    void SetUp() override {
        m_mount = m_dir.makeFolder("mnt");
        // Mounting needs privileges the test may not have; without them the whole fixture is
        // skipped rather than failed.
        if (::mount("tolvane", m_mount.c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        m_mounted = true;
        m_file = m_mount / "file.txt";
        std::FILE* f = std::fopen(m_file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        // The file is made while the tmpfs is still writable; only the remount afterwards makes
        // every write to it fail.
        if (::mount(nullptr, m_mount.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            GTEST_SKIP() << "cannot remount read-only: " << std::strerror(errno);
    }
    void TearDown() override {
        // A lazy detach, so the mount goes even if something still holds it open.
        if (m_mounted)
            ::umount2(m_mount.c_str(), MNT_DETACH);
    }
    Path m_mount;
    Path m_file;
    bool m_mounted = false;
};

TEST_F(ReadOnlyMount, TheTimeFailureIsAskedWithTheSystemsReason) {
    list({m_file});
    const platform::FileTime before = tolvane::test::readLastWriteTime(m_fs.real(), m_file).value();
    m_touch = true;

    // Only the touch flag is set and all boxes are grey, so the single question can only come from
    // the time write.
    EXPECT_EQ(run(), ApplyRun::Outcome::Finished);
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(
        m_ui.messages[0].text,
        question(
            m_file,
            {EROFS, tolvane::test::writeLastWriteTime(m_fs.real(), m_file, m_whenLocal).failure().reason}));
    // EROFS, the read-only file system error, gives code 30 in the question.
    EXPECT_NE(m_ui.messages[0].text.find("(Code 30)"), std::string::npos);
    EXPECT_EQ(tolvane::test::readLastWriteTime(m_fs.real(), m_file).value(), before);
}

}  // namespace
}  // namespace tolvane::changes
