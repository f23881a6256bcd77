// The apply run against someone who changes the dropped tree while the
// program works on it, and against trees deeper and paths longer than the
// system takes in one call. Real files, real links; run as root, as the
// administrators who use the program on shares are.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "changes/apply_run.h"
#include "platform/posix/posix_errors.h"
#include "platform/row_store.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"
#include "worklist/worklist.h"

namespace tolvane::changes {
namespace {

using platform::Path;
using worklist::BoxState;
namespace attr = platform::attr;

constexpr const char* kDosAttrib = "user.DOSATTRIB";

struct Snapshot {
    mode_t mode = 0;
    uid_t owner = 0;
    std::int64_t mtime = 0;
    bool hasDosAttrib = false;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshot(const Path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {st.st_mode, st.st_uid, st.st_mtim.tv_sec * 1'000'000'000 + st.st_mtim.tv_nsec,
            ::lgetxattr(path.c_str(), kDosAttrib, nullptr, 0) >= 0};
}

void makeFile(const Path& path, mode_t mode) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::fchmod(fd, mode), 0);
    ::close(fd);
}

// Read-only ticked, the others cleared, and a new time: what makes the old
// path-based run chmod and set the time of whatever the name leads to.
const ApplyPlan kPlan{{BoxState::Checked, BoxState::Unchecked, BoxState::Unchecked, BoxState::Unchecked},
                      true,
                      DateTimeValue{{14, 5, 9, 7, 5, 2002}}};

class ApplyRunSafetyTest : public testing::Test {
protected:
    // The attacks are on a run as root, and root-owned files are their target.
    static bool runsAsRoot() { return ::geteuid() == 0; }
    static constexpr const char* kNeedsRoot =
        "the attack is on a run as root, and root-owned files are its target";

    // Drops `paths` and waits for the intake to end.
    void drop(const std::vector<Path>& paths) { m_list.takeDrop(paths); }

    ApplyRun::Outcome run() { return ApplyRun(m_rows, m_ui, m_ui, m_ui, *m_fs).SetNewAttributes(kPlan); }

    std::vector<std::string> questions() const {
        std::vector<std::string> out;
        for (const auto& message : m_ui.messages) {
            if (message.question)
                out.push_back(message.text);
        }
        return out;
    }

    test::TempDir m_dir;
    std::unique_ptr<platform::FileSystem> m_fs = platform::makeNativeFileSystem();
    platform::RowStore m_rows;
    test::RecordingUi m_ui;
    worklist::WorkList m_list{m_rows, m_ui, m_ui, m_ui, *m_fs};
};

// A user who may write in a dropped folder swaps a listed file with a link to
// a root-owned file outside it, again and again, while the run goes.
TEST_F(ApplyRunSafetyTest, AFileSwappedForALinkDuringTheRunLeavesTheLinksTargetAlone) {
    if (!runsAsRoot())
        GTEST_SKIP() << kNeedsRoot;
    constexpr int kFiles = 3000;
    const Path tree = m_dir.makeFolder("tree");
    const Path outside = m_dir.makeFolder("outside");
    const Path victim = outside / "victim";
    makeFile(victim, 0644);
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i);
        // Setuid and setgid inside: a chmod through the link would hand them to the victim.
        makeFile(tree / name, 06755);
        ASSERT_EQ(::symlink("../outside/victim", (tree / ("l" + std::to_string(i))).c_str()), 0);
    }
    drop({tree});
    ASSERT_EQ(m_rows.count(), std::size_t{2 * kFiles});
    // Only the files are the run's: the links stay out of the selection.
    for (std::size_t row = 0; row < m_rows.count(); ++row)
        m_rows.setSelected(row, m_rows.kind(row) == platform::EntryKind::kFile);
    const Snapshot before = snapshot(victim);

    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread attacker([&] {
        const int dir = ::open(tree.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (unsigned i = 0; !stop.load(std::memory_order_relaxed); i = (i + 7) % kFiles) {
            const std::string file = "f" + std::to_string(i);
            const std::string link = "l" + std::to_string(i);
            if (::renameat2(dir, file.c_str(), dir, link.c_str(), RENAME_EXCHANGE) == 0)
                ++swaps;
        }
        ::close(dir);
    });
    const ApplyRun::Outcome outcome = run();
    stop = true;
    attacker.join();

    EXPECT_EQ(outcome, ApplyRun::Outcome::Finished);
    EXPECT_GT(swaps.load(), 0);
    EXPECT_EQ(snapshot(victim), before) << "the link's target was changed through the link";
    // Every entry that was a link when the run reached it said so; nothing else failed.
    for (const std::string& text : questions())
        EXPECT_NE(text.find(platform::posix::kReasonLinkOnTheWay), std::string::npos) << text;
    // The files themselves, under whichever name they stand now, got what
    // the run gave them or nothing: never a mode taken from elsewhere.
    for (int i = 0; i < kFiles; ++i) {
        for (const std::string& name : {"f" + std::to_string(i), "l" + std::to_string(i)}) {
            struct stat st {};
            ASSERT_EQ(::lstat((tree / name).c_str(), &st), 0);
            if (S_ISREG(st.st_mode)) {
                EXPECT_TRUE((st.st_mode & 07777) == 06755 || (st.st_mode & 07777) == 06555) << name;
            }
        }
    }
}

// Between the intake and the run, a listed folder becomes a link to a folder
// outside the dropped tree.
TEST_F(ApplyRunSafetyTest, AFolderReplacedByALinkAfterTheIntakeRedirectsNothing) {
    if (!runsAsRoot())
        GTEST_SKIP() << kNeedsRoot;
    const Path tree = m_dir.makeFolder("tree");
    makeFile(m_dir.makeFolder("tree/sub") / "report.txt", 0644);
    makeFile(tree / "other.txt", 0644);
    const Path outsideReport = m_dir.makeFolder("outside") / "report.txt";
    makeFile(outsideReport, 0644);
    drop({tree});
    ASSERT_EQ(m_rows.count(), 3u);
    const Snapshot before = snapshot(outsideReport);

    ASSERT_EQ(::rename((tree / "sub").c_str(), (m_dir.path() / "sub.moved").c_str()), 0);
    ASSERT_EQ(::symlink("../outside", (tree / "sub").c_str()), 0);
    EXPECT_EQ(run(), ApplyRun::Outcome::Finished);

    EXPECT_EQ(snapshot(outsideReport), before);
    // The entry below the link and the folder itself (now a link) each say why.
    const std::vector<std::string> asked = questions();
    ASSERT_EQ(asked.size(), 2u);
    for (const std::string& text : asked)
        EXPECT_NE(text.find(platform::posix::kReasonLinkOnTheWay), std::string::npos) << text;
    EXPECT_EQ(snapshot(tree / "other.txt").mode & 07777, 0444u) << "the rest of the run went on";
}

// Between the intake and the run, the folder the files were dropped from is
// moved aside, and a link to a folder outside put in its place (or another
// folder of the same name): the run opens the folder by its path again, and
// must find that it is no longer the one listed.
struct DroppedFromSwap {
    const char* name;
    bool link;  // a link to the outside folder, else a new folder with a file of the same name
};

class DroppedFromFolderSwapped : public ApplyRunSafetyTest,
                                 public testing::WithParamInterface<DroppedFromSwap> {};

TEST_P(DroppedFromFolderSwapped, ChangesNothingAndAsksWithTheReason) {
    const Path docs = m_dir.makeFolder("docs");
    makeFile(docs / "report.txt", 0644);
    makeFile(docs / "notes.txt", 0644);
    const Path outside = m_dir.makeFolder("outside");
    makeFile(outside / "report.txt", 0644);
    makeFile(outside / "notes.txt", 0644);
    drop({docs / "report.txt", docs / "notes.txt"});
    ASSERT_EQ(m_rows.count(), 2u);

    ASSERT_EQ(::rename(docs.c_str(), (m_dir.path() / "docs.old").c_str()), 0);
    Path reached = outside;
    if (GetParam().link) {
        ASSERT_EQ(::symlink("outside", docs.c_str()), 0);
    } else {
        reached = m_dir.makeFolder("docs");
        makeFile(reached / "report.txt", 0644);
        makeFile(reached / "notes.txt", 0644);
    }
    const Snapshot report = snapshot(reached / "report.txt");
    const Snapshot notes = snapshot(reached / "notes.txt");

    EXPECT_EQ(run(), ApplyRun::Outcome::Finished);
    EXPECT_EQ(snapshot(reached / "report.txt"), report);
    EXPECT_EQ(snapshot(reached / "notes.txt"), notes);
    const std::vector<std::string> asked = questions();
    ASSERT_EQ(asked.size(), 2u);
    for (const std::string& text : asked)
        EXPECT_NE(text.find(platform::posix::kReasonReplaced), std::string::npos) << text;
    // The files listed stay as they were too: the run never reached them.
    EXPECT_EQ(snapshot(m_dir.path() / "docs.old" / "report.txt").mode & 07777, 0644u);
}

INSTANTIATE_TEST_SUITE_P(Swaps, DroppedFromFolderSwapped,
                         testing::Values(DroppedFromSwap{"link_to_outside", true},
                                         DroppedFromSwap{"new_folder_same_name", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Removes a tree however deep, as `rm -rf` does (the standard library's
// remove_all stops at the system's path length).
void removeDeep(const Path& path) {
    const std::string command = "rm -rf -- '" + path.native() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST_F(ApplyRunSafetyTest, ATreeTenThousandLevelsDeepIsListedAndChangedCompletely) {
    constexpr int kDepth = 10000;
    const Path top = m_dir.makeFolder("deep");
    int fd = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < kDepth; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << level;
        const int next = ::openat(fd, "d", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    const int file = ::openat(fd, "unten.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ::close(file);
    ::close(fd);

    drop({top});
    EXPECT_EQ(m_ui.panelText(platform::StatusBar::kHints), "Eintragung beendet");
    EXPECT_EQ(m_rows.count(), std::size_t{kDepth + 1});
    for (std::size_t row = 0; row < m_rows.count(); ++row)
        ASSERT_EQ(m_rows.facts(row), platform::RowStore::Facts::Read) << m_rows.failureReason(row);
    EXPECT_TRUE(m_ui.messages.empty());

    EXPECT_EQ(run(), ApplyRun::Outcome::Finished);
    EXPECT_TRUE(questions().empty());
    m_list.ChkSituation(false);
    for (std::size_t row = 0; row < m_rows.count(); ++row)
        ASSERT_EQ(m_rows.attributes(row) & attr::kChangeable, attr::kReadOnly) << row;
    removeDeep(top);
}

TEST_F(ApplyRunSafetyTest, APathLongerThanTheSystemTakesWorksLikeAnyOther) {
    // 300 levels of 20 bytes: over 6,000 bytes, past PATH_MAX.
    const std::string level(20, 'x');
    Path folder = m_dir.path();
    int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(::mkdirat(fd, level.c_str(), 0755), 0);
        const int next = ::openat(fd, level.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        folder /= level;
    }
    ::close(::openat(fd, "lang.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    ::close(fd);
    const Path file = folder / "lang.txt";
    ASSERT_GT(file.native().size(), 4096u);

    drop({file});
    ASSERT_EQ(m_rows.count(), 1u);
    EXPECT_EQ(m_rows.path(0), file);
    ASSERT_EQ(m_rows.facts(0), platform::RowStore::Facts::Read) << m_rows.failureReason(0);
    EXPECT_EQ(run(), ApplyRun::Outcome::Finished);
    EXPECT_TRUE(questions().empty());
    m_list.ChkSituation(false);
    EXPECT_EQ(m_rows.attributes(0) & attr::kChangeable, attr::kReadOnly);
    removeDeep(m_dir.path() / level);
}

}  // namespace
}  // namespace tolvane::changes
