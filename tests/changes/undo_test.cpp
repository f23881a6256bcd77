// The undo journal and the undo of a run, on real files: what a run changes
// is put back exactly, also after the run was killed in the middle, and an
// entry changed since the run is left alone.
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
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
#include "platform/posix/posix_file_system.h"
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

constexpr const char* kDosAttrib = "user.DOSATTRIB";

// The stored value's bytes, or nullopt when the entry has none.
std::optional<std::string> storedValue(const Path& path) {
    char buffer[512];
    const ssize_t got = ::lgetxattr(path.c_str(), kDosAttrib, buffer, sizeof buffer);
    if (got < 0) {
        EXPECT_EQ(errno, ENODATA) << path;
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(got));
}

void setStoredValue(const Path& path, const std::optional<std::string>& value) {
    if (value)
        ASSERT_EQ(::lsetxattr(path.c_str(), kDosAttrib, value->data(), value->size(), 0), 0) << path;
    else
        ::lremovexattr(path.c_str(), kDosAttrib);
}

// What the undo promises to bring back, read with the plain system calls:
// the flags, the stored value byte for byte (absence included), the mode and
// the time to the nanosecond.
struct OnDisk {
    platform::AttributeWord flags = 0;
    std::optional<std::string> value;
    mode_t mode = 0;
    struct timespec mtime {};
    friend bool operator==(const OnDisk& a, const OnDisk& b) {
        return a.flags == b.flags && a.value == b.value && a.mode == b.mode &&
               a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
    }
    friend std::ostream& operator<<(std::ostream& out, const OnDisk& d) {
        out << "flags 0x" << std::hex << d.flags << " value ";
        if (d.value) {
            for (const char c : *d.value)
                out << static_cast<unsigned>(static_cast<unsigned char>(c)) << ' ';
        } else {
            out << "none ";
        }
        return out << "mode 0" << std::oct << d.mode << std::dec << " mtime " << d.mtime.tv_sec << "."
                   << d.mtime.tv_nsec;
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
        return {word ? word.value() & attr::kChangeable : 0xFFFFu, storedValue(path), st.st_mode & 07777,
                st.st_mtim};
    }

    // `count` files in `folder` with a mix of flags, stored values (as this
    // program writes them, as bare hex text, none at all), modes and times
    // with fractions of a second.
    std::vector<Path> makeFiles(int count, const std::string& folder = "tree") {
        std::vector<Path> paths;
        for (int i = 0; i < count; ++i) {
            const Path path = m_dir.makeFile(folder + "/f" + std::to_string(i), "x");
            EXPECT_TRUE(
                test::writeAttributes(m_fs.real(), path, (i % 3 == 0) ? attr::kHidden : attr::kArchive).ok());
            if (i % 5 == 1)
                setStoredValue(path, "0x20");
            else if (i % 5 == 2)
                setStoredValue(path, "0x3");  // read-only and hidden, whatever the mode says
            else if (i % 5 == 3)
                setStoredValue(path, std::nullopt);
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

    void removeJournals() {
        const auto names = m_journals->list();
        ASSERT_TRUE(names.ok());
        for (const std::string& name : names.value())
            m_journals->remove(name);
    }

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

// The stored value comes back byte for byte: bare hex text stays hex text,
// and an entry that had none (a file, a folder) has none again.
TEST_F(UndoTest, ARunAndItsUndoBringBackFlagsTheStoredValueModeAndTheExactTime) {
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

// A journal as the version before the stored values wrote it: its folders
// without identities, its states without the value. Built from the records
// of `journal`, with `plan` (the plan record's bytes, framed) as they were.
std::string formerJournal(const JournalContents& journal, std::string_view plan) {
    const auto put = [](std::string& out, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    const auto frame = [&](std::string& out, char type, const std::string& payload) {
        std::string body(1, type);
        body += payload;
        std::uint32_t hash = 0x811c9dc5u;  // FNV-1a
        for (const char c : body) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x01000193u;
        }
        put(out, payload.size(), 4);
        out += body;
        put(out, hash, 4);
    };
    const auto state = [&](std::string& out, const platform::EntryState& s) {
        put(out, s.flags, 4);
        put(out, s.mode, 4);
        put(out, static_cast<std::uint64_t>(s.seconds), 8);
        put(out, s.nanoseconds, 4);
        put(out, s.device, 8);
        put(out, s.fileId, 8);
    };
    std::string out = "TOLVANE-JOURNAL 1\n";
    out += plan;
    for (platform::FolderId id = 0; id < journal.folders.size(); ++id) {
        std::string payload;
        put(payload, id, 4);
        put(payload, journal.folders.isAnchor(id) ? 0xFFFFFFFFu : journal.folders.parent(id), 4);
        payload += journal.folders.name(id);
        frame(out, 'F', payload);
    }
    for (std::uint32_t i = 0; i < journal.entries.size(); ++i) {
        const JournalEntry& entry = journal.entries[i];
        std::string payload;
        put(payload, i, 4);
        put(payload, entry.folder, 4);
        put(payload, static_cast<std::uint64_t>(entry.kind), 1);
        state(payload, entry.before);
        payload += entry.name;
        frame(out, 'B', payload);
        if (entry.after) {
            payload.clear();
            put(payload, i, 4);
            state(payload, *entry.after);
            frame(out, 'A', payload);
        }
    }
    frame(out, 'E', std::string(1, '\1'));
    return out;
}

// A journal written before the stored values were recorded is undone as it
// was then: the flags, the mode and the time come back.
TEST_F(UndoTest, AJournalOfTheFormerFormatIsStillUndone) {
    const std::vector<Path> paths = makeFiles(6);
    std::vector<OnDisk> before;
    for (const Path& path : paths)
        before.push_back(onDisk(path));
    list(paths);
    ASSERT_EQ(apply(kPlan), ApplyRun::Outcome::Finished);
    const auto names = m_journals->list();
    ASSERT_TRUE(names.ok());
    ASSERT_EQ(names.value().size(), 1u);
    const std::string name = names.value()[0];
    const std::string bytes = m_journals->read(name, kJournalLimit).value();
    const auto journal = readJournal(bytes);
    ASSERT_TRUE(journal.has_value());
    const std::string_view afterMagic = std::string_view(bytes).substr(18);
    const std::size_t planLength = static_cast<unsigned char>(afterMagic[0]) + 9;
    const std::string former = formerJournal(*journal, afterMagic.substr(0, planLength));
    ASSERT_TRUE(m_journals->remove(name).ok());
    {
        auto writer = m_journals->create(name);
        ASSERT_TRUE(writer.ok());
        ASSERT_TRUE(writer.value()->append(former).ok());
    }

    m_ui.messages.clear();
    EXPECT_EQ(undo(), UndoRun::Outcome::Finished);
    EXPECT_EQ(m_undo.restored(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        OnDisk now = onDisk(paths[i]);
        now.value = before[i].value;  // the flags are put back, not the bytes they were kept in
        EXPECT_EQ(now, before[i]) << paths[i];
    }
}

// Counts the calls that change an entry and kills the process (SIGKILL)
// before the one numbered `killAt` (from 0): an undo stopped there.
class KillingCalls : public platform::posix::EntryCalls {
public:
    explicit KillingCalls(int killAt) : m_killAt(killAt) {}
    int setXattr(platform::posix::EntryHandle entry, const char* name, const std::string& value) override {
        tick();
        return EntryCalls::setXattr(entry, name, value);
    }
    int removeXattr(platform::posix::EntryHandle entry, const char* name) override {
        tick();
        return EntryCalls::removeXattr(entry, name);
    }
    int changeMode(platform::posix::EntryHandle entry, mode_t mode) override {
        tick();
        return EntryCalls::changeMode(entry, mode);
    }
    int setLastWriteTime(platform::posix::EntryHandle entry, const struct timespec& when) override {
        tick();
        return EntryCalls::setLastWriteTime(entry, when);
    }

private:
    void tick() {
        if (m_calls++ == m_killAt)
            ::raise(SIGKILL);
    }
    int m_killAt;
    int m_calls = 0;
};

// An undo killed before any of its writes, whatever was written already, is
// finished by the next one exactly, and only then gives up the journal.
TEST_F(UndoTest, AnUndoKilledAtAnyMomentIsFinishedExactlyByTheNext) {
    bool ranToTheEnd = false;
    int killAt = 0;
    for (; !ranToTheEnd; ++killAt) {
        ASSERT_LT(killAt, 400) << "the undo never ran to its end";
        const std::string folder = "round" + std::to_string(killAt);
        std::vector<Path> all = makeFiles(7, folder);
        all.push_back(m_dir.makeFolder(folder + "/sub"));
        std::vector<OnDisk> before;
        for (const Path& path : all)
            before.push_back(onDisk(path));
        platform::RowStore rows;
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            rows.addPath(*it, std::filesystem::is_directory(*it));
        ASSERT_EQ(ApplyRun(rows, m_ui, m_ui, m_ui, m_fs, m_journals.get()).SetNewAttributes(kPlan),
                  ApplyRun::Outcome::Finished);

        const pid_t child = ::fork();
        if (child == 0) {
            platform::posix::PosixFileSystem killed(std::make_unique<KillingCalls>(killAt));
            test::RecordingUi ui;
            UndoRun(ui, ui, ui, killed, *m_journals, m_regional).offerAndRun();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ranToTheEnd = WIFEXITED(status);
        ASSERT_TRUE(ranToTheEnd || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL));

        m_ui.messages.clear();
        if (ranToTheEnd) {
            // Undone whole by the first: nothing is left to undo.
            EXPECT_EQ(undo(), UndoRun::Outcome::NothingToUndo);
        } else {
            EXPECT_EQ(undo(), UndoRun::Outcome::Finished) << "killed before call " << killAt;
            EXPECT_EQ(m_undo.leftAlone(), 0u) << "killed before call " << killAt;
            EXPECT_EQ(m_undo.restored(), all.size());
        }
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(onDisk(all[i]), before[i]) << all[i] << ", killed before call " << killAt;
        // The journal went with the finished undo: the next offer is not this run again.
        EXPECT_EQ(undo(), UndoRun::Outcome::NothingToUndo) << "killed before call " << killAt;
        if (HasFailure())
            break;
    }
    // Each of the eight entries takes one write at least; most take three or four.
    EXPECT_GT(killAt, 16);
    RecordProperty("killPoints", killAt);
}

TEST_F(UndoTest, AnEntryThatFailedAndWasPassedOverKeepsTheJournal) {
    const std::vector<Path> paths = makeFiles(3);
    std::vector<OnDisk> before;
    for (const Path& path : paths)
        before.push_back(onDisk(path));
    list(paths);
    ASSERT_EQ(apply(kPlan), ApplyRun::Outcome::Finished);
    m_fs.failOn(test::FailingFileSystem::Operation::kRestore, paths[1], {EACCES, "Zugriff verweigert"});
    m_ui.answers = {true, true};  // the offer; go on after the failure
    EXPECT_EQ(undo(), UndoRun::Outcome::Finished);
    EXPECT_EQ(m_undo.restored(), 2u);

    // The entry passed over is still offered, and put back once it can be.
    m_fs.clearFailures();
    m_ui.messages.clear();
    EXPECT_EQ(undo(), UndoRun::Outcome::Finished);
    EXPECT_EQ(m_undo.restored(), 3u);
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(onDisk(paths[i]), before[i]) << paths[i];
    EXPECT_EQ(undo(), UndoRun::Outcome::NothingToUndo);
}

// A journal is not trusted: a damaged or planted one changes no more than a
// run can (the write bits, the flags, the time), and nothing of another file.
TEST_F(UndoTest, AForgedJournalChangesOnlyWhatARunCan) {
    const Path path = m_dir.makeFile("tree/f", "x");
    const Path other = m_dir.makeFile("tree/g", "x");
    ::chmod(path.c_str(), 0640);
    platform::FolderTable folders;
    const platform::FolderId tree = folders.anchor(platform::PathString((m_dir.path() / "tree").native()));
    const auto pass = m_fs.beginPass(folders);
    const auto stateOf = [&](const char* name) {
        auto opened = pass->open(tree, name, platform::EntryKind::kFile);
        EXPECT_TRUE(opened.ok());
        return opened.value()->state();
    };
    const platform::EntryState now = stateOf("f");
    const platform::EntryState otherFile = stateOf("g");

    struct Case {
        const char* what;
        std::function<void(platform::EntryState&)> forge;  // the record's before-state
        platform::EntryKind kind;
        std::uint32_t mode;  // on disk after the undo
        bool restored;
    };
    const Case cases[] = {
        // Bits a run never changes: the entry counts as changed since.
        {"setuid, setgid, sticky and exec bits", [](platform::EntryState& s) { s.mode = 07762; },
         platform::EntryKind::kFile, 0640, false},
        {"write bits", [](platform::EntryState& s) { s.mode = 0662; }, platform::EntryKind::kFile, 0662,
         true},
        {"another file's identity", [&](platform::EntryState& s) { s.fileId = otherFile.fileId; },
         platform::EntryKind::kFile, 0640, false},
        {"a folder by the record", [](platform::EntryState&) {}, platform::EntryKind::kFolder, 0640, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        const OnDisk untouched = onDisk(path);
        const OnDisk otherUntouched = onDisk(other);
        platform::EntryState forged = now;
        forged.mode = 0640;
        c.forge(forged);
        platform::EntryState left = now;  // as if the run had left the file as it is
        left.device = forged.device;
        left.fileId = forged.fileId;
        auto journal = JournalWriter::start(*m_journals, kPlan, std::nullopt, 0);
        ASSERT_TRUE(journal.ok());
        journal.value()->before(0, folders, tree, "f", c.kind, forged);
        journal.value()->after(0, left);
        ASSERT_TRUE(journal.value()->finish(true).ok());

        m_ui.messages.clear();
        m_ui.answers = {true, false};
        undo();
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
        EXPECT_EQ(m_undo.restored(), c.restored ? 1u : 0u) << c.what;
        if (!c.restored) {
            EXPECT_EQ(onDisk(path), untouched) << c.what;
        }
        EXPECT_EQ(onDisk(other), otherUntouched) << c.what;
        // Nothing of this one is left to offer for the next case.
        removeJournals();
    }

    // Nor does a restore itself take more than the write bits from a state.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    platform::EntryState forged = stateOf("f");
    forged.mode = 07777;
    auto opened = pass->open(tree, "f", platform::EntryKind::kFile);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(opened.value()->restore(forged).ok());
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0662u);
    // And writes nothing to a file that is not the one of the state.
    forged.fileId = otherFile.fileId;
    forged.mode = 0;
    forged.value = platform::StoredValue::kPresent;
    forged.valueBytes = "0x1";
    const OnDisk untouched = onDisk(path);
    const auto replaced = opened.value()->restore(forged);
    ASSERT_FALSE(replaced.ok());
    EXPECT_EQ(replaced.failure().code, ESTALE);
    EXPECT_EQ(onDisk(path), untouched);
    // Nor a value this program could not have read, or one that holds other
    // flags than the state says (read-only, here).
    for (const char* bytes : {"kaputt", "0x1"}) {
        platform::EntryState bad = opened.value()->state();
        bad.value = platform::StoredValue::kPresent;
        bad.valueBytes = bytes;
        bad.mode = 0;
        bad.seconds -= 1;
        const auto refused = opened.value()->restore(bad);
        ASSERT_FALSE(refused.ok()) << bytes;
        EXPECT_EQ(refused.failure().code, EBADMSG) << bytes;
        EXPECT_EQ(onDisk(path), untouched) << bytes;
    }
}

// The journal records which folder each folder was: a folder swapped since
// the run (for a link to another one holding the same names) is refused.
TEST_F(UndoTest, AFolderSwappedSinceTheRunIsRefused) {
    const std::vector<Path> paths = makeFiles(3);
    list(paths);
    ASSERT_EQ(apply(kPlan), ApplyRun::Outcome::Finished);
    // The same names in another folder: without the folders' identities only
    // each file's own would keep the undo from them, and no reason be given.
    const std::vector<Path> outside = makeFiles(3, "elsewhere");
    std::vector<OnDisk> before;
    for (const Path& path : outside)
        before.push_back(onDisk(path));
    const Path tree = m_dir.path() / "tree";
    ASSERT_EQ(::rename(tree.c_str(), (m_dir.path() / "tree.old").c_str()), 0);
    ASSERT_EQ(::symlink((m_dir.path() / "elsewhere").c_str(), tree.c_str()), 0);

    m_ui.messages.clear();
    m_ui.answers = {true, true, true, true};
    EXPECT_EQ(undo(), UndoRun::Outcome::Finished);
    for (std::size_t i = 0; i < outside.size(); ++i)
        EXPECT_EQ(onDisk(outside[i]), before[i]) << outside[i];
    // The offer, a question for each entry with the reason, the summary.
    ASSERT_EQ(m_ui.messages.size(), 5u);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_NE(m_ui.messages[i].text.find("Der Eintrag wurde inzwischen ersetzt oder entfernt (Code 116)"),
                  std::string::npos)
            << m_ui.messages[i].text;
    EXPECT_EQ(m_undo.restored(), 0u);
    // None of them was put back: the journal stays for when the folder is back.
    ASSERT_EQ(::unlink(tree.c_str()), 0);
    ASSERT_EQ(::rename((m_dir.path() / "tree.old").c_str(), tree.c_str()), 0);
    EXPECT_EQ(undo(), UndoRun::Outcome::Finished);
    EXPECT_EQ(m_undo.restored(), 3u);
}

// When the newest journal cannot be read, that is said, with the reason,
// before the newest readable one is offered in its place.
TEST_F(UndoTest, ANewestJournalThatCannotBeReadIsSaid) {
    const std::string newest = "run-ffffffffffffffff.journal";
    const Path newestPath = m_dir.path() / "state" / newest;
    const struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a damaged head",
         [&] {
             auto writer = m_journals->create(newest);
             ASSERT_TRUE(writer.ok());
             ASSERT_TRUE(writer.value()->append("TOLVANE-JOURNAL 2\nkaputt").ok());
         },
         "Sein Anfang ist beschädigt, oder es stammt von einer anderen Programmversion."},
        {"a read failure", [&] { ASSERT_EQ(::mkdir(newestPath.c_str(), 0700), 0); }, "(Code 1)"},
    };
    for (const bool older : {true, false}) {
        for (const Case& c : cases) {
            removeJournals();
            ::rmdir(newestPath.c_str());
            if (older) {
                m_rows.clear();
                list(makeFiles(2, std::string("case ") + c.what));
                ASSERT_EQ(apply(kPlan), ApplyRun::Outcome::Finished);
            }
            c.make();
            m_ui.messages.clear();
            m_ui.answers = {false};
            const std::string said = "Das Protokoll der letzten Ausführung kann nicht gelesen werden:\n" +
                                     newestPath.string() + "\n\nGrund:\n";
            if (older) {
                EXPECT_EQ(undo(), UndoRun::Outcome::Declined) << c.what;
                ASSERT_EQ(m_ui.messages.size(), 1u);
                EXPECT_TRUE(m_ui.messages[0].text.starts_with(said)) << m_ui.messages[0].text;
                EXPECT_NE(m_ui.messages[0].text.find(c.reason), std::string::npos) << m_ui.messages[0].text;
                EXPECT_NE(m_ui.messages[0].text.find("\n\nSoll stattdessen die neueste Ausführung, deren "
                                                     "Protokoll sich lesen lässt, rückgängig gemacht werden?"
                                                     "\n\nSie begann am 07.05.2002 14:05:09 und bearbeitete "
                                                     "2 Einträge."),
                          std::string::npos)
                    << m_ui.messages[0].text;
            } else {
                EXPECT_EQ(undo(), UndoRun::Outcome::NothingToUndo) << c.what;
                ASSERT_EQ(m_ui.messages.size(), 1u);
                EXPECT_TRUE(m_ui.messages[0].text.starts_with(said)) << m_ui.messages[0].text;
                EXPECT_TRUE(m_ui.messages[0].text.ends_with(
                    "\n\nEine ältere Ausführung, die sich rückgängig machen lässt, gibt es nicht."));
                EXPECT_EQ(m_ui.messages[0].icon, platform::UserInterface::Icon::Stop);
            }
        }
    }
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
}

// With an after-state, each part may be as the run left it or as before (an
// undo stopped halfway), nothing else; the stored value byte for byte.
TEST(WhatTheRunLeft, EachPartAsAfterOrAsBefore) {
    const auto state = [](platform::AttributeWord flags, std::uint32_t mode, std::int64_t seconds,
                          const char* value, std::uint64_t fileId = 42) {
        platform::EntryState s{flags, mode, seconds, 5, 7, fileId};
        s.value = value ? platform::StoredValue::kPresent : platform::StoredValue::kAbsent;
        s.valueBytes = value ? value : "";
        return s;
    };
    constexpr platform::AttributeWord kRS = attr::kReadOnly | attr::kSystem;
    JournalContents journal;
    journal.plan = kPlan;
    JournalEntry entry;
    entry.before = state(attr::kArchive, 0664, 100, "0x20");
    entry.after = state(kRS, 0444, 200, "v3-blob");
    const struct Case {
        const char* what;
        platform::EntryState now;
        bool left;
    } cases[] = {
        {"as the run left it", *entry.after, true},
        {"as before", entry.before, true},
        {"value put back, the rest not yet", state(attr::kArchive, 0444, 200, "0x20"), true},
        {"value put back while the owner's write bit is lent", state(attr::kArchive, 0644, 200, "0x20"),
         true},
        {"write bits put back, value not yet", state(kRS, 0664, 200, "v3-blob"), true},
        {"all but the time", state(attr::kArchive, 0664, 200, "0x20"), true},
        {"no value at all", state(attr::kArchive, 0664, 100, nullptr), false},
        {"another value with the same flags", state(attr::kArchive, 0664, 100, "0x20 "), false},
        {"an exec bit", state(attr::kArchive, 0764, 100, "0x20"), false},
        {"write bits for all", state(attr::kArchive, 0666, 100, "0x20"), false},
        {"another time", state(attr::kArchive, 0664, 150, "0x20"), false},
        {"another file", state(attr::kArchive, 0664, 100, "0x20", 43), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isWhatTheRunLeft(c.now, entry, journal), c.left) << c.what;

    // A journal of the former format holds no value: the flags decide, the
    // stored value is not asked.
    entry.before.value = platform::StoredValue::kNotKept;
    entry.after->value = platform::StoredValue::kNotKept;
    EXPECT_TRUE(isWhatTheRunLeft(state(kRS, 0444, 200, "anything"), entry, journal));
    EXPECT_TRUE(isWhatTheRunLeft(state(attr::kSystem, 0644, 200, "anything"), entry, journal))
        << "read-only shows as cleared while the owner's write bit is lent";
    EXPECT_FALSE(isWhatTheRunLeft(state(attr::kHidden, 0444, 200, "anything"), entry, journal));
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
    m_folders.setIdentity(anchor, {64769, 1234});
    platform::EntryState a{attr::kHidden, 0640, 1'500'000'000, 123'456'789, 64769, 42};
    a.value = platform::StoredValue::kPresent;
    a.valueBytes = std::string("\x00\x00\x03\x00\xff", 5);
    platform::EntryState b{attr::kReadOnly, 0444, -5, 999'999'999, 1, 2};
    b.value = platform::StoredValue::kAbsent;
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
    // Which folder each one was, where that was known; the undo's pass compares with it.
    const platform::FolderId readSub = journal->entries[0].folder;
    EXPECT_EQ(journal->folders.identity(journal->folders.parent(readSub)),
              (std::optional<platform::FolderIdentity>{{64769, 1234}}));
    EXPECT_EQ(journal->folders.identity(readSub), std::nullopt);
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
