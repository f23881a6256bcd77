// The undo journal and the undo of a run, on real files: what a run changes
// is put back exactly, also after the run was killed in the middle, and an
// entry changed since the run is left alone.
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "changes/apply_run.h"
#include "changes/undo_journal.h"
#include "changes/undo_run.h"
#include "platform/row_store.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/path_access.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace tolvane::changes {
namespace {

using platform::Path;
using worklist::BoxState;
namespace attr = platform::attr;

// What the undo promises to bring back, read with the plain system calls.
struct OnDisk {
    platform::AttributeWord flags = 0;
    mode_t mode = 0;
    struct timespec mtime {};
    friend bool operator==(const OnDisk& a, const OnDisk& b) {
        return a.flags == b.flags && a.mode == b.mode && a.mtime.tv_sec == b.mtime.tv_sec &&
               a.mtime.tv_nsec == b.mtime.tv_nsec;
    }
    friend std::ostream& operator<<(std::ostream& out, const OnDisk& d) {
        return out << "flags 0x" << std::hex << d.flags << " mode 0" << std::oct << d.mode << std::dec
                   << " mtime " << d.mtime.tv_sec << "." << d.mtime.tv_nsec;
    }
};

class NoRegional : public platform::RegionalFormat {
public:
    std::string dateTimeText(platform::FileTime) const override { return "07.05.2002 14:05:09"; }
};

class UndoTest : public testing::Test {
protected:
    OnDisk onDisk(const Path& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0);
        const auto word = test::readAttributes(m_fs.real(), path);
        return {word ? word.value() & attr::kChangeable : 0xFFFFu, st.st_mode & 07777, st.st_mtim};
    }

    // `count` files with a mix of flags, modes and times with fractions of a second.
    std::vector<Path> makeFiles(int count) {
        std::vector<Path> paths;
        for (int i = 0; i < count; ++i) {
            const Path path = m_dir.makeFile("tree/f" + std::to_string(i), "x");
            EXPECT_TRUE(
                test::writeAttributes(m_fs.real(), path, (i % 3 == 0) ? attr::kHidden : attr::kArchive).ok());
            ::chmod(path.c_str(), i % 2 == 0 ? 0640 : 0444);
            const struct timespec times[2] = {{0, UTIME_OMIT}, {1'500'000'000 + i, 123'456'789}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
            paths.push_back(path);
        }
        return paths;
    }

    void list(const std::vector<Path>& paths) {
        for (auto it = paths.rbegin(); it != paths.rend(); ++it)
            m_rows.addPath(*it, false);
    }

    ApplyRun::Outcome apply(const ApplyPlan& plan) {
        return ApplyRun(m_rows, m_ui, m_ui, m_ui, m_fs, m_journals.get()).SetNewAttributes(plan);
    }

    UndoRun::Outcome undo() { return m_undo.offerAndRun(); }

    test::TempDir m_dir;
    test::FailingFileSystem m_fs;
    std::unique_ptr<platform::StateFiles> m_journals = platform::makeStateFilesIn(m_dir.path() / "state");
    platform::RowStore m_rows;
    test::RecordingUi m_ui;
    NoRegional m_regional;
    UndoRun m_undo{m_ui, m_ui, m_ui, m_fs, *m_journals, m_regional};
};

// Read-only and system ticked, archive cleared, hidden kept, a new time.
const ApplyPlan kPlan{{BoxState::Checked, BoxState::Unchecked, BoxState::Checked, BoxState::Grey},
                      true,
                      DateTimeValue{{14, 5, 9, 7, 5, 2002}}};

TEST_F(UndoTest, ARunAndItsUndoBringBackFlagsModeAndTheExactTime) {
    const std::vector<Path> paths = makeFiles(40);
    const Path folder = m_dir.makeFolder("tree/sub");
    std::vector<Path> all = paths;
    all.push_back(folder);
    std::vector<OnDisk> before;
    for (const Path& path : all)
        before.push_back(onDisk(path));
    list(paths);
    m_rows.addPath(folder, true);

    ASSERT_EQ(apply(kPlan), ApplyRun::Outcome::Finished);
    for (const Path& path : paths)
        ASSERT_EQ(onDisk(path).flags & (attr::kReadOnly | attr::kSystem), attr::kReadOnly | attr::kSystem);

    m_ui.messages.clear();
    EXPECT_EQ(undo(), UndoRun::Outcome::Finished);
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(onDisk(all[i]), before[i]) << all[i];
    EXPECT_EQ(m_undo.restored(), all.size());
    EXPECT_EQ(m_undo.leftAlone(), 0u);
    // The offer, then the summary; the hints as a run's.
    ASSERT_EQ(m_ui.messages.size(), 2u);
    EXPECT_EQ(
        m_ui.messages[0].text,
        "Soll die letzte Ausführung rückgängig gemacht werden?\n\nSie begann am 07.05.2002 14:05:09 und "
        "bearbeitete 41 Einträge.");
    EXPECT_EQ(m_ui.messages[1].text, "41 Einträge wurden zurückgesetzt.");
    EXPECT_EQ(m_ui.panelText(platform::StatusBar::kHints), "Fertig");
    EXPECT_EQ(m_ui.progressValue, 0);
    EXPECT_FALSE(m_ui.busy);

    // Undone whole, the journal is gone: nothing more to undo.
    m_ui.messages.clear();
    EXPECT_EQ(undo(), UndoRun::Outcome::NothingToUndo);
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text, "Es gibt keine Ausführung, die sich rückgängig machen lässt.");
}

TEST_F(UndoTest, AnEntryChangedSinceTheRunIsLeftAloneAndCounted) {
    const std::vector<Path> paths = makeFiles(5);
    list(paths);
    const OnDisk untouched = onDisk(paths[1]);
    ASSERT_EQ(apply(kPlan), ApplyRun::Outcome::Finished);
    // Someone else clears system on one file after the run.
    ASSERT_TRUE(test::writeAttributes(m_fs.real(), paths[3], attr::kReadOnly).ok());
    const OnDisk changedSince = onDisk(paths[3]);

    EXPECT_EQ(undo(), UndoRun::Outcome::Finished);
    EXPECT_EQ(onDisk(paths[3]), changedSince);
    EXPECT_EQ(onDisk(paths[1]), untouched);
    EXPECT_EQ(m_undo.restored(), 4u);
    EXPECT_EQ(m_undo.leftAlone(), 1u);
    EXPECT_EQ(
        m_ui.messages.back().text,
        "4 Einträge wurden zurückgesetzt.\n1 Eintrag wurde seit der Ausführung verändert und daher nicht "
        "angetastet.");
}

TEST_F(UndoTest, DeclinedOfferChangesNothing) {
    const std::vector<Path> paths = makeFiles(3);
    list(paths);
    ASSERT_EQ(apply(kPlan), ApplyRun::Outcome::Finished);
    const OnDisk after = onDisk(paths[0]);
    m_ui.answers = {false};
    EXPECT_EQ(undo(), UndoRun::Outcome::Declined);
    EXPECT_EQ(onDisk(paths[0]), after);
    // Still there to be undone later.
    EXPECT_EQ(undo(), UndoRun::Outcome::Finished);
}

TEST_F(UndoTest, AJournalThatCannotBeWrittenStopsTheRunBeforeItsFirstChange) {
    const std::vector<Path> paths = makeFiles(3);
    list(paths);
    std::vector<OnDisk> before;
    for (const Path& path : paths)
        before.push_back(onDisk(path));
    // The state folder's place is taken by a file.
    const Path blocked = m_dir.makeFile("blocked");
    const auto journals = platform::makeStateFilesIn(blocked / "tolvane");
    EXPECT_EQ(ApplyRun(m_rows, m_ui, m_ui, m_ui, m_fs, journals.get()).SetNewAttributes(kPlan),
              ApplyRun::Outcome::Cancelled);
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(onDisk(paths[i]), before[i]);
    EXPECT_EQ(m_fs.callCount(test::FailingFileSystem::Operation::kReadEntry, paths[0]), 0);
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].icon, platform::UserInterface::Icon::Stop);
    EXPECT_NE(m_ui.messages[0].text.find("Das Protokoll zum Rückgängigmachen ließ sich nicht schreiben:\n" +
                                         (blocked / "tolvane").string()),
              std::string::npos);
    EXPECT_EQ(m_ui.panelText(platform::StatusBar::kHints), "Abgebrochen");
    EXPECT_FALSE(m_ui.busy);
}

// The real state files, with a hook that runs before every sync (perhaps on
// another thread) and may stand for a slow or a failing disk.
class WatchedSyncFiles : public platform::StateFiles {
public:
    using Hook = std::function<platform::Status(int sync)>;  // numbered from 1
    WatchedSyncFiles(platform::StateFiles& real, Hook hook) : m_real(real), m_hook(std::move(hook)) {}

    platform::Path folder() const override { return m_real.folder(); }
    platform::Result<std::unique_ptr<Writer>> create(const std::string& name) override {
        auto writer = m_real.create(name);
        if (!writer)
            return writer.failure();
        return std::unique_ptr<Writer>(std::make_unique<WatchedWriter>(std::move(writer).value(), *this));
    }
    platform::Result<std::vector<std::string>> list() override { return m_real.list(); }
    platform::Result<std::string> read(const std::string& name, std::size_t limit) override {
        return m_real.read(name, limit);
    }
    platform::Status remove(const std::string& name) override { return m_real.remove(name); }

    std::atomic<int> syncs{0};

private:
    class WatchedWriter : public Writer {
    public:
        WatchedWriter(std::unique_ptr<Writer> real, WatchedSyncFiles& files)
            : m_real(std::move(real)), m_files(files) {}
        platform::Status append(std::string_view bytes) override { return m_real->append(bytes); }
        platform::Status sync() override {
            if (const platform::Status hooked = m_files.m_hook(++m_files.syncs); !hooked)
                return hooked;
            return m_real->sync();
        }

    private:
        std::unique_ptr<Writer> m_real;
        WatchedSyncFiles& m_files;
    };

    platform::StateFiles& m_real;
    Hook m_hook;
};

class PaintCountingUi : public test::RecordingUi {
public:
    void repaintOnly() override {
        RecordingUi::repaintOnly();
        ++paints;
    }
    std::atomic<int> paints{0};
};

TEST_F(UndoTest, TheWindowPaintsWhileTheJournalIsMadeDurable) {
    const std::vector<Path> paths = makeFiles(3);
    list(paths);
    PaintCountingUi ui;
    // A slow disk: each sync waits until the window has painted, or gives up after a while.
    std::atomic<int> paintedDuringSync{0};
    WatchedSyncFiles journals(*m_journals, [&](int) {
        const int before = ui.paints.load();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (ui.paints.load() == before && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (ui.paints.load() != before)
            ++paintedDuringSync;
        return platform::Status{};
    });
    EXPECT_EQ(ApplyRun(m_rows, ui, ui, ui, m_fs, &journals).SetNewAttributes(kPlan),
              ApplyRun::Outcome::Finished);
    // Started, one batch, finished: each sync waited for the disk while the window painted.
    EXPECT_EQ(journals.syncs.load(), 3);
    EXPECT_EQ(paintedDuringSync.load(), journals.syncs.load());
    m_ui.answers = {true};
    EXPECT_EQ(undo(), UndoRun::Outcome::Finished);
    EXPECT_EQ(m_undo.restored(), paths.size());
}

// The records of the next batch are made durable while the run changes the
// batch before; if that fails, the run ends with that batch and changes
// nothing it could not record.
TEST_F(UndoTest, ABatchWhoseRecordsCannotBeMadeDurableIsNotChanged) {
    if (m_fs.openEntryLimit() / 2 < ApplyRun::kBatch)
        GTEST_SKIP() << "too few descriptors for two whole batches (ulimit -n)";
    const int count = static_cast<int>(ApplyRun::kBatch) + 10;
    const std::vector<Path> paths = makeFiles(count);
    std::vector<OnDisk> before;
    for (const Path& path : paths)
        before.push_back(onDisk(path));
    list(paths);
    // Syncs: the journal's start, the first batch, then the second.
    WatchedSyncFiles journals(*m_journals, [](int sync) {
        return sync == 3 ? platform::Status{platform::Failure{EIO, "Ein-/Ausgabefehler"}}
                         : platform::Status{};
    });
    EXPECT_EQ(ApplyRun(m_rows, m_ui, m_ui, m_ui, m_fs, &journals).SetNewAttributes(kPlan),
              ApplyRun::Outcome::Cancelled);
    // The run goes from the bottom of the list up: the first batch is the last kBatch files.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i >= paths.size() - ApplyRun::kBatch)
            EXPECT_NE(onDisk(paths[i]), before[i]) << paths[i];
        else
            EXPECT_EQ(onDisk(paths[i]), before[i]) << paths[i];
    }
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_NE(m_ui.messages[0].text.find("Das Protokoll zum Rückgängigmachen ließ sich nicht schreiben:"),
              std::string::npos);
    EXPECT_NE(m_ui.messages[0].text.find("Ein-/Ausgabefehler (Code 5)"), std::string::npos);
    EXPECT_EQ(m_ui.panelText(platform::StatusBar::kHints), "Abgebrochen");
}

TEST_F(UndoTest, ARunKilledInTheMiddleIsUndoneAfterARestart) {
    // More than two batches, killed in the middle of the second.
    const int count = static_cast<int>(ApplyRun::kBatch) * 2 + 50;
    const std::size_t killedAt = ApplyRun::kBatch + 44;  // the attribute write of this entry never happens
    const std::vector<Path> paths = makeFiles(count);
    std::vector<OnDisk> before;
    for (const Path& path : paths)
        before.push_back(onDisk(path));

    const pid_t child = ::fork();
    if (child == 0) {
        // The first program: lists the files, starts the run and dies with
        // SIGKILL. A long list is written by several threads.
        std::atomic<std::size_t> writes{0};
        m_fs.beforeWriteAttributes = [&](const Path&, platform::AttributeWord) {
            if (writes++ == killedAt)
                ::raise(SIGKILL);
        };
        list(paths);
        apply(kPlan);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The program started again: the interrupted run is offered and undone.
    m_ui.answers = {true};
    EXPECT_EQ(undo(), UndoRun::Outcome::Finished);
    EXPECT_NE(m_ui.messages[0].text.find("Sie wurde nicht zu Ende geführt."), std::string::npos);
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(onDisk(paths[i]), before[i]) << paths[i];
    EXPECT_EQ(m_undo.leftAlone(), 0u);
}

// What counts as left by a run that stopped before it wrote an entry's
// after-state: anything a write of the plan can pass through, nothing else.
TEST(WhatTheRunLeft, StatesAWriteOfThePlanPassesThrough) {
    constexpr platform::AttributeWord kRA = attr::kReadOnly | attr::kArchive;
    // Before: read-only and archive, write-protected; the plan (kPlan) makes it read-only and system.
    const platform::EntryState before{kRA, 0444, 1'500'000'000, 123, 7, 42};
    constexpr platform::AttributeWord kPlanned = attr::kReadOnly | attr::kSystem;
    constexpr std::int64_t kWritten = 1'020'773'109;
    JournalContents journal;
    journal.plan = kPlan;
    journal.writtenTime = kWritten;
    const auto state = [&](platform::AttributeWord flags, std::uint32_t mode, std::int64_t seconds,
                           std::uint32_t nanoseconds = 0, std::uint64_t fileId = 42) {
        return platform::EntryState{flags, mode, seconds, nanoseconds, 7, fileId};
    };
    const struct Case {
        const char* what;
        platform::EntryState now;
        bool left;
    } cases[] = {
        {"untouched", before, true},
        {"only the time written", state(kRA, 0444, kWritten), true},
        {"all written", state(kPlanned, 0444, kWritten), true},
        {"write bit lent, flags not yet stored", state(attr::kArchive, 0644, kWritten), true},
        {"write bit lent, flags stored", state(attr::kSystem, 0644, kWritten), true},
        {"read-only cleared by someone else", state(attr::kArchive, 0444, kWritten), false},
        {"write bits given to all", state(attr::kArchive, 0666, kWritten), false},
        {"flags neither before nor planned", state(attr::kHidden, 0444, kWritten), false},
        {"another time", state(kPlanned, 0444, kWritten + 1), false},
        {"another file under the name", state(kPlanned, 0444, kWritten, 0, 43), false},
    };
    JournalEntry entry;
    entry.before = before;
    for (const Case& c : cases)
        EXPECT_EQ(isWhatTheRunLeft(c.now, entry, journal), c.left) << c.what;
    // With an after-state, only that one.
    entry.after = state(kPlanned, 0444, kWritten);
    EXPECT_TRUE(isWhatTheRunLeft(*entry.after, entry, journal));
    EXPECT_FALSE(isWhatTheRunLeft(before, entry, journal));
}

// ---- The journal's bytes ----------------------------------------------------------

class JournalTest : public testing::Test {
protected:
    std::string written(const std::function<void(JournalWriter&)>& body, bool finish = true) {
        auto journal = JournalWriter::start(*m_files, kPlan, std::int64_t{1'020'773'109}, 1'700'000'000);
        EXPECT_TRUE(journal.ok());
        body(*journal.value());
        EXPECT_TRUE(journal.value()->commit().ok());
        if (finish) {
            EXPECT_TRUE(journal.value()->finish(true).ok());
        }
        return m_files->read(journal.value()->name(), kJournalLimit).value();
    }

    test::TempDir m_dir;
    std::unique_ptr<platform::StateFiles> m_files = platform::makeStateFilesIn(m_dir.path() / "state");
    platform::FolderTable m_folders;
};

TEST_F(JournalTest, ReadsBackWhatWasWritten) {
    const platform::FolderId anchor = m_folders.anchor("/srv/freigabe");
    const platform::FolderId sub = m_folders.child(anchor, "Unter\xff");
    const platform::EntryState a{attr::kHidden, 0640, 1'500'000'000, 123'456'789, 64769, 42};
    const platform::EntryState b{attr::kReadOnly, 0444, -5, 999'999'999, 1, 2};
    const std::string bytes = written([&](JournalWriter& j) {
        j.before(0, m_folders, sub, "eins.txt", platform::EntryKind::kFile, a);
        j.before(1, m_folders, anchor, "zwei", platform::EntryKind::kFolder, b);
        j.after(0, b);
    });
    const auto journal = readJournal(bytes);
    ASSERT_TRUE(journal.has_value());
    EXPECT_TRUE(journal->finished);
    EXPECT_EQ(journal->started, 1'700'000'000);
    EXPECT_EQ(journal->writtenTime, std::optional<std::int64_t>{1'020'773'109});
    EXPECT_EQ(journal->plan.boxes, kPlan.boxes);
    EXPECT_EQ(journal->plan.when, kPlan.when);
    ASSERT_EQ(journal->entries.size(), 2u);
    EXPECT_EQ(journal->folders.entryPath(journal->entries[0].folder, journal->entries[0].name),
              "/srv/freigabe/Unter\xff/eins.txt");
    EXPECT_EQ(journal->entries[0].before, a);
    EXPECT_EQ(journal->entries[0].after, std::optional<platform::EntryState>{b});
    EXPECT_EQ(journal->entries[1].kind, platform::EntryKind::kFolder);
    EXPECT_EQ(journal->entries[1].before, b);
    EXPECT_FALSE(journal->entries[1].after.has_value());
}

TEST_F(JournalTest, ATornOrDamagedTailEndsItWithoutLosingWhatCameBefore) {
    const platform::FolderId anchor = m_folders.anchor("/d");
    const platform::EntryState state{attr::kArchive, 0644, 1, 2, 3, 4};
    const auto oneThenTwo = [&](bool second) {
        return written(
            [&](JournalWriter& j) {
                j.before(0, m_folders, anchor, "a", platform::EntryKind::kFile, state);
                if (second)
                    j.before(1, m_folders, anchor, "b", platform::EntryKind::kFile, state);
            },
            false);
    };
    const std::string first = oneThenTwo(false);
    const std::string whole = oneThenTwo(true);
    const auto full = readJournal(whole);
    ASSERT_TRUE(full && full->entries.size() == 2);
    // Cut anywhere in the second entry's record: the first one stands.
    for (std::size_t cut = first.size(); cut < whole.size(); ++cut) {
        const auto torn = readJournal(std::string_view(whole).substr(0, cut));
        ASSERT_TRUE(torn.has_value()) << cut;
        EXPECT_EQ(torn->entries.size(), 1u) << cut;
        EXPECT_FALSE(torn->finished);
    }
    // A flipped byte in the last record's name.
    std::string damaged = whole;
    damaged[damaged.rfind('b')] = 'c';
    EXPECT_EQ(readJournal(damaged)->entries.size(), 1u);
    // Not a journal at all.
    EXPECT_FALSE(readJournal("").has_value());
    EXPECT_FALSE(readJournal("TOLVANE-JOURNAL 2\n").has_value());
    EXPECT_FALSE(readJournal(whole.substr(0, 20)).has_value());
}

TEST_F(JournalTest, KeepsTheTenNewestAndDropsARunThatChangedNothing) {
    for (int run = 0; run < 12; ++run) {
        auto journal = JournalWriter::start(*m_files, kPlan, std::nullopt, run);
        ASSERT_TRUE(journal.ok());
        journal.value()->before(0, m_folders, m_folders.anchor("/d"), "a", platform::EntryKind::kFile, {});
        ASSERT_TRUE(journal.value()->finish(true).ok());
    }
    auto names = m_files->list().value();
    EXPECT_EQ(names.size(), 10u);
    auto empty = JournalWriter::start(*m_files, kPlan, std::nullopt, 99);
    ASSERT_TRUE(empty.ok());
    ASSERT_TRUE(empty.value()->finish(false).ok());
    names = m_files->list().value();
    EXPECT_EQ(names.size(), 9u) << "the new empty one went, and one old one for it";
}

TEST_F(JournalTest, TheStateFolderIsPrivateToTheUser) {
    auto journal = JournalWriter::start(*m_files, kPlan, std::nullopt, 0);
    ASSERT_TRUE(journal.ok());
    struct stat st {};
    ASSERT_EQ(::stat((m_dir.path() / "state").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat((m_dir.path() / "state" / journal.value()->name()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A folder others may enter is not taken.
    ::chmod((m_dir.path() / "state").c_str(), 0755);
    EXPECT_FALSE(JournalWriter::start(*m_files, kPlan, std::nullopt, 1).ok());
}

}  // namespace
}  // namespace tolvane::changes
