/*
 * Runs PosixFileSystem against real entries in a temporary folder. The four changeable attribute
 * flags live in the user.DOSATTRIB xattr, and read-only on files is also mirrored in the mode's
 * write bits. The tests read values other tools left behind, round-trip every combination, and
 * check that links, FIFOs, dot-names and other users' files are handled without touching what they
 * lead to. An EntryCalls subclass injects a failure into one step to show that a half-done write
 * is undone. Further fixtures mount ramfs, an NTFS image and a FAT image, skipping where that is
 * not allowed, and local-to-UTC time conversion is checked last.
 */
#include "platform/posix/posix_file_system.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include "platform/posix/dos_attrib.h"
#include "platform/posix/posix_errors.h"
#include "tests/support/attribute_combinations.h"
#include "tests/support/path_access.h"
#include "tests/support/temp_dir.h"

namespace tolvane::platform::posix {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The xattr holding the flags, which the helpers below read and write raw.
constexpr const char* kDosAttrib = "user.DOSATTRIB";
// The user and group id that runAsNobody switches to and that the root-only tests hand files to.
constexpr uid_t kNobody = 65534;

// Unlike the codec tests' helper, this one takes no spaces; an odd final digit is dropped.
std::string fromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

void setRaw(const Path& path, const char* name, const std::string& value) {
    // lsetxattr acts on a link itself. An ASSERT in a void helper only leaves the helper, so the
    // test goes on with the failure recorded.
    ASSERT_EQ(::lsetxattr(path.c_str(), name, value.data(), value.size(), 0), 0) << std::strerror(errno);
}

std::optional<std::string> getRaw(const Path& path, const char* name = kDosAttrib) {
    // The buffer holds 256 bytes. A longer value makes lgetxattr fail with ERANGE, so it reads as
    // absent, like a missing xattr.
    char buffer[256];
    const ssize_t n = ::lgetxattr(path.c_str(), name, buffer, sizeof buffer);
    if (n < 0)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
}

mode_t modeOf(const Path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    // Permission bits together with setuid, setgid and sticky, taken with lstat so that a link
    // gives its own mode.
    return st.st_mode & 07777;
}

void setMode(const Path& path, mode_t mode) {
    // chmod follows links, and it is only called here on regular files and folders.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Handing a file to the unprivileged user and becoming that user need root.
constexpr const char* kNeedsRoot =
    "needs root: a file is given to the user nobody, and the test acts as nobody";
bool canActAsNobody() {
    // Effective uid 0 is needed both for chown to another user and for setresuid.
    return ::geteuid() == 0;
}

// Runs `body` in a child process under the unprivileged user; its result is
// the child's exit code (0 = all expectations held in the child). Only root
// can start it.
int runAsNobody(const std::function<int()>& body) {
    // After fork the child runs body and leaves with _exit, so it never returns into the test
    // runner or runs the parent's destructors.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group is changed first, because setresgid would be refused once the uid is no longer
        // root. Exit 100 reports that dropping privileges failed.
        if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Gives 101 when the child did not exit normally, e.g. when a signal killed it; only the low 8
    // bits of body's result reach the parent.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// The store the backend picks for the file system that holds `path`.
AttributeStore::Kind storeOf(const Path& path) {
    // O_PATH gets a descriptor without reading the entry. Whether system.ntfs_attrib_be can be
    // read is passed to storeOfFileSystem along with it.
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    const bool ntfsAttrib = ::lgetxattr(path.c_str(), "system.ntfs_attrib_be", nullptr, 0) >= 0;
    const auto kind = PosixFileSystem::storeOfFileSystem(fd, ntfsAttrib);
    ::close(fd);
    return kind.value();
}

class PosixFileSystemTest : public testing::Test {
protected:
    // Declared before m_fs, so the temp folder is destroyed after the file system object.
    TempDir m_dir;
    PosixFileSystem m_fs;
};

// ---- Reading what others stored ------------------------------------------------

constexpr AttributeWord kUnreadable = ~AttributeWord{0};

// One entry as another tool left it: the raw xattr, folder or file, its mode, and the word the
// backend must read (or kUnreadable).
struct OnDisk {
    const char* name;
    const char* hex;  // user.DOSATTRIB value; empty: none
    bool folder;
    mode_t mode;
    AttributeWord expected;
};

// The mode adds read-only only to files that have no write bit at all. wine_hs reads 0x6 with mode
// 0644 but 0x7 with 0444, while group-writable 0464 reads 0x0, and a 0555 folder gets only its
// folder bit.
const OnDisk kOnDisk[] = {
    {"wine_hs", "307836", false, 0644, 0x6},
    {"wine_hs_mode_0444", "307836", false, 0444, 0x7},
    {"text_with_nul_rhsa", "3078323700", false, 0644, 0x27},
    {"samba_v5_rhsa", "000005000500000011000000270000006cf97895958add01", false, 0644, 0x27},
    {"samba_v5_hs", "000005000500000011000000060000006cf97895958add01", false, 0644, 0x6},
    {"samba_v5_folder_h", "00000500050000001100000012000000bf2f7a95958add01", true, 0755, 0x12},
    {"v3_rha_mode_0644",
     "307832330000030003000000110000002300000000000000000000000000000000000000000000000000000000"
     "00d0010000000000000000",
     false, 0644, 0x23},
    {"v3_hs_mode_0444",
     "307836000300030001000000060000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000",
     false, 0444, 0x7},
    {"v1_hsa",
     "3078323600000100010000002600000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0",
     false, 0644, 0x26},
    // Values no reader knows are unreadable, never taken for "no flags".
    {"truncated_blob_is_unreadable", "3078323600000100010000002600", false, 0644, kUnreadable},
    {"setfattr_byte_0x20_is_unreadable", "20", false, 0644, kUnreadable},
    {"no_xattr_file", "", false, 0644, 0x0},
    {"no_xattr_file_0444", "", false, 0444, 0x1},
    {"no_xattr_file_group_write_only", "", false, 0464, 0x0},
    {"no_xattr_folder_0555", "", true, 0555, 0x10},
};

class ReadOnDisk : public PosixFileSystemTest, public testing::WithParamInterface<OnDisk> {};

TEST_P(ReadOnDisk, GivesTheStoredFlags) {
    const OnDisk& row = GetParam();
    // The entry is always named "entry", inside the fresh temp folder each test gets.
    const Path path = row.folder ? m_dir.makeFolder("entry") : m_dir.makeFile("entry", "x");
    if (*row.hex)
        setRaw(path, kDosAttrib, fromHex(row.hex));
    setMode(path, row.mode);
    const auto word = tolvane::test::readAttributes(m_fs, path);
    if (row.expected == kUnreadable) {
        ASSERT_FALSE(word.ok());
        // An unreadable value gives its own failure code and reason, not a word of zero.
        EXPECT_EQ(word.failure(), (Failure{kUnknownValueCode, kReasonUnknownValue}));
        // Nor is it overwritten by a write.
        EXPECT_EQ(tolvane::test::writeAttributes(m_fs, path, attr::kArchive).failure(),
                  (Failure{kUnknownValueCode, kReasonUnknownValue}));
        // The foreign bytes are left exactly as they were.
        EXPECT_EQ(getRaw(path), fromHex(row.hex));
        return;
    }
    ASSERT_TRUE(word.ok()) << word.failure().reason;
    EXPECT_EQ(word.value(), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, ReadOnDisk, testing::ValuesIn(kOnDisk),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PosixFileSystemTest, DotNamesReadHidden) {
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, m_dir.makeFile(".profile")).value(), attr::kHidden);
    // A dot-named folder reads as hidden as well as a folder.
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, m_dir.makeFolder(".cache")).value(),
              attr::kHidden | attr::kDirectory);
    // A trailing slash names the same folder; "." and ".." are no dot-names.
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, Path(m_dir.path().native() + "/.cache/")).value(),
              attr::kHidden | attr::kDirectory);
    // The temp folder itself, named through ".", reads as a plain folder.
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, m_dir.path() / ".").value(), attr::kDirectory);
    // ".cache/.." leads back to the temp folder, which again reads without hidden.
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, m_dir.path() / ".cache" / "..").value(), attr::kDirectory);
}

// ---- Writing ----------------------------------------------------------------------

using test::allCombinations;
using test::Combination;

class RoundTrip : public PosixFileSystemTest, public testing::WithParamInterface<Combination> {};

TEST_P(RoundTrip, StoresAllFourFlagsAndMirrorsReadOnlyInTheMode) {
    // Each case is one word made of the four flags, plus whether the entry is a folder.
    const auto [word, folder] = GetParam();
    const Path path = folder ? m_dir.makeFolder("entry") : m_dir.makeFile("entry", "x");
    const mode_t original = folder ? 0755 : 0644;
    setMode(path, original);
    const AttributeWord folderBit = folder ? attr::kDirectory : 0;

    const Status written = tolvane::test::writeAttributes(m_fs, path, word);
    ASSERT_TRUE(written.ok()) << written.failure().reason;
    // A folder always reads with its folder bit, even though the word written lacks it.
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, path).value(), word | folderBit);

    const auto raw = getRaw(path);
    if (word == 0) {
        // Writing no flags leaves no xattr.
        EXPECT_FALSE(raw.has_value());
    } else {
        ASSERT_TRUE(raw.has_value());
        // The folder bit is stored too, in the exact v3 encoding with no create time.
        EXPECT_EQ(*raw, encodeDosAttribV3({word | folderBit, std::nullopt}));  // the v3 form, byte for byte
    }
    // Only a file's read-only flag reaches the mode, e.g. 0644 becomes 0444; a folder keeps 0755.
    const bool readOnlyMode = !folder && (word & attr::kReadOnly);
    EXPECT_EQ(modeOf(path), readOnlyMode ? (original & ~0222u) : original);

    // And back to nothing: the owner may write again, no xattr is left.
    ASSERT_TRUE(tolvane::test::writeAttributes(m_fs, path, 0).ok());
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, path).value(), folderBit);
    EXPECT_FALSE(getRaw(path).has_value());
    // Clearing the flags restores the original 0644 or 0755, because the write bits that were
    // taken away are given back.
    EXPECT_EQ(modeOf(path), original);
}

// Test names come from each combination through CombinationName.
INSTANTIATE_TEST_SUITE_P(RAshCombinations, RoundTrip, testing::ValuesIn(allCombinations()),
                         test::CombinationName());

TEST_F(PosixFileSystemTest, IgnoresBitsOutsideTheFourAndKeepsForeignStoredOnes) {
    const Path path = m_dir.makeFile("f");
    // Samba's v5 blob with the compressed flag and a create time.
    setRaw(path, kDosAttrib, fromHex("000005000500000011000000270800006cf97895958add01"));
    // Of the requested bits only hidden is among the four, so it replaces the stored four. The
    // stored compressed flag lies outside them and stays.
    ASSERT_TRUE(
        tolvane::test::writeAttributes(m_fs, path, attr::kHidden | attr::kDirectory | attr::kNormal).ok());
    const auto stored = parseDosAttrib(*getRaw(path));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->attributes, attr::kCompressed | attr::kHidden);
    EXPECT_EQ(stored->createTime, 0x01dd8a959578f96cULL);
    // The value is rewritten in v3 form, which holds both the word and the create time.
    EXPECT_EQ(*getRaw(path), encodeDosAttribV3(*stored));
}

TEST_F(PosixFileSystemTest, KeepsTheCreateTimeWhenNoFlagIsLeft) {
    const Path path = m_dir.makeFile("f");
    setRaw(path, kDosAttrib, fromHex("000005000500000011000000060000006cf97895958add01"));
    ASSERT_TRUE(tolvane::test::writeAttributes(m_fs, path, 0).ok());
    // A create time keeps the xattr, now with a word of zero, instead of removing it.
    EXPECT_EQ(parseDosAttrib(*getRaw(path)), (DosAttrib{0, 0x01dd8a959578f96cULL}));
}

TEST_F(PosixFileSystemTest, EqualWordWritesNothing) {
    const Path path = m_dir.makeFile("f");
    const std::string v5 = fromHex("000005000500000011000000060000006cf97895958add01");
    setRaw(path, kDosAttrib, v5);
    ASSERT_TRUE(tolvane::test::writeAttributes(m_fs, path, attr::kHidden | attr::kSystem).ok());
    EXPECT_EQ(getRaw(path), v5);  // not rewritten as v3

    // Read-only that the mode alone gives needs no xattr either.
    const Path locked = m_dir.makeFile("locked");
    setMode(locked, 0444);
    // Read-only that a mode without write bits already gives needs neither a mode change nor an
    // xattr.
    ASSERT_TRUE(tolvane::test::writeAttributes(m_fs, locked, attr::kReadOnly).ok());
    EXPECT_FALSE(getRaw(locked).has_value());
    EXPECT_EQ(modeOf(locked), 0444u);
}

TEST_F(PosixFileSystemTest, ClearingReadOnlyGivesTheOwnerWriteBackAndNoMore) {
    const Path path = m_dir.makeFile("f");
    setMode(path, 0440);
    ASSERT_TRUE(tolvane::test::writeAttributes(m_fs, path, attr::kArchive).ok());
    // Only the owner's write bit comes back: 0440 becomes 0640, not 0660.
    EXPECT_EQ(modeOf(path), 0640u);
    ASSERT_TRUE(tolvane::test::writeAttributes(m_fs, path, attr::kReadOnly | attr::kArchive).ok());
    // Setting read-only again takes that bit away, back to 0440.
    EXPECT_EQ(modeOf(path), 0440u);
}

TEST_F(PosixFileSystemTest, ReadOnlyOnAFolderLeavesItsModeAlone) {
    const Path path = m_dir.makeFolder("d");
    setMode(path, 0555);
    ASSERT_TRUE(tolvane::test::writeAttributes(m_fs, path, attr::kReadOnly).ok());
    // Read-only leaves a folder's mode alone, and a 0555 folder does not read as read-only.
    EXPECT_EQ(modeOf(path), 0555u);
    ASSERT_TRUE(tolvane::test::writeAttributes(m_fs, path, attr::kHidden).ok());
    EXPECT_EQ(modeOf(path), 0555u);
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, path).value(), attr::kHidden | attr::kDirectory);
}

TEST_F(PosixFileSystemTest, TheOwnerChangesAWriteProtectedFile) {
    if (!canActAsNobody())
        GTEST_SKIP() << kNeedsRoot;
    // As root every permission check passes; the file's owner is what must work.
    const Path path = m_dir.makeFile("owned", "x");
    // The file is owned by nobody and write-protected, so the child acts as a plain owner without
    // root's way past permission checks.
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    setMode(path, 0444);
    // Each failing step returns its own code, so the assertion below tells which step went wrong.
    const int rc = runAsNobody([&] {
        PosixFileSystem fs;
        if (!tolvane::test::writeAttributes(fs, path, attr::kReadOnly | attr::kHidden).ok())
            return 1;
        // Setting read-only and hidden on a file that is already 0444 leaves the mode at 0444.
        if (modeOf(path) != 0444)
            return 2;
        if (!tolvane::test::writeLastWriteTime(fs, path, {2001, 2, 3, 4, 5, 6}).ok())
            return 3;
        if (!tolvane::test::writeAttributes(fs, path, attr::kSystem).ok())
            return 4;
        // When the owner drops read-only, 0644 must come back.
        return modeOf(path) == 0644 ? 0 : 5;
    });
    ASSERT_EQ(rc, 0);
    // The parent, still root, checks that only the system flag remains.
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, path).value(), attr::kSystem);
}

TEST_F(PosixFileSystemTest, AnotherUsersFileIsAccessDenied) {
    if (!canActAsNobody())
        GTEST_SKIP() << kNeedsRoot;
    // The file is owned by root, so nobody is neither its owner nor privileged.
    const Path path = m_dir.makeFile("root-owned", "x");
    const int rc = runAsNobody([&] {
        PosixFileSystem fs;
        const Status attrs = tolvane::test::writeAttributes(fs, path, attr::kHidden);
        // Either errno is accepted, but the reason must be this exact German text.
        if (attrs.ok() || (attrs.failure().code != EACCES && attrs.failure().code != EPERM) ||
            attrs.failure().reason != "Zugriff verweigert")
            return 1;
        const Status time = tolvane::test::writeLastWriteTime(fs, path, {2001, 2, 3, 4, 5, 6});
        // Setting the time on another user's file must give EPERM.
        return !time.ok() && time.failure().code == EPERM ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
    // No xattr appears, whatever the child tried.
    EXPECT_FALSE(getRaw(path).has_value());
}

TEST_F(PosixFileSystemTest, HiddenOfADotNameCannotBeCleared) {
    const Path path = m_dir.makeFile(".secret");
    // The requested word lacks hidden, which a dot-name always has.
    const Status status = tolvane::test::writeAttributes(m_fs, path, attr::kReadOnly);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.failure(), (Failure{EINVAL, kReasonDotNameHidden}));
    EXPECT_FALSE(getRaw(path).has_value());  // nothing half done
    // The read-only part was not applied either, so the mode stays 0644.
    EXPECT_EQ(modeOf(path), 0644u);

    // With hidden kept in the word, read-only goes through.
    ASSERT_TRUE(tolvane::test::writeAttributes(m_fs, path, attr::kHidden | attr::kReadOnly).ok());
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, path).value(), attr::kHidden | attr::kReadOnly);
}

// ---- Symbolic links -----------------------------------------------------------------

TEST_F(PosixFileSystemTest, LinksReadAsReparsePoints) {
    const Path folder = m_dir.makeFolder("target-folder");
    const Path file = m_dir.makeFile("target-file");
    fs::create_symlink(folder, m_dir.path() / "to-folder");
    fs::create_symlink(file, m_dir.path() / "to-file");
    // A link to a missing target, to show that the result does not depend on following the link.
    fs::create_symlink(m_dir.path() / "nowhere", m_dir.path() / "broken");
    fs::create_symlink(folder, m_dir.path() / ".hidden-link");
    // Every link reads with 0x400. A folder target adds the folder bit 0x10, the dot-named link
    // adds 0x2 more, and links to a file or to nowhere read the same.
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, m_dir.path() / "to-folder").value(), 0x410u);
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, m_dir.path() / "to-file").value(), 0x400u);
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, m_dir.path() / "broken").value(), 0x400u);
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, m_dir.path() / ".hidden-link").value(), 0x412u);
}

TEST_F(PosixFileSystemTest, WritingALinkFailsAndLeavesTheTargetAlone) {
    const Path file = m_dir.makeFile("target");
    const Path link = m_dir.path() / "link";
    fs::create_symlink(file, link);

    const Status status = tolvane::test::writeAttributes(m_fs, link, attr::kReadOnly | attr::kHidden);
    ASSERT_FALSE(status.ok());
    // Flags cannot be put on the link, and nothing is done through the link to its target.
    EXPECT_EQ(status.failure(), (Failure{EPERM, kReasonLinkAttributes}));
    EXPECT_FALSE(getRaw(file).has_value());
    EXPECT_EQ(modeOf(file), 0644u);
    // The target keeps no xattr, mode 0644 and an empty word.
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, file).value(), 0u);

    // Nothing to change is no failure.
    EXPECT_TRUE(tolvane::test::writeAttributes(m_fs, link, attr::kReparsePoint).ok());
}

// ---- Special files stay closed -------------------------------------------------------

// Whether anyone holds the FIFO open for reading: a writer that does not wait
// is refused exactly when nobody does.
bool fifoHasAReader(const Path& fifo) {
    // O_NONBLOCK makes the open fail at once, with ENXIO, when no reader holds the FIFO, instead
    // of blocking; a successful open is closed straight away.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

TEST_F(PosixFileSystemTest, AFifoIsChangedWithoutBeingOpened) {
    const Path fifo = m_dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    FolderTable folders;
    // The pass works on names relative to folders anchored in a FolderTable.
    const FolderId folder = folders.anchor(m_dir.path().native());
    const auto pass = m_fs.beginPass(folders);
    auto entry = pass->open(folder, "pipe", EntryKind::kFile);
    ASSERT_TRUE(entry.ok()) << entry.failure().reason;
    // A writer blocked on the FIFO would have been woken by a reader.
    EXPECT_FALSE(fifoHasAReader(fifo));

    // The time through the handle; the flags where the store cannot hold them
    // fail with the reason, read-only through the mode.
    ASSERT_TRUE(entry.value()->writeLastWriteTime({2002, 5, 7, 14, 5, 9}).ok());
    // User xattrs cannot be set on a FIFO, so hidden fails with the cannot-store reason.
    EXPECT_EQ(entry.value()->writeAttributes(attr::kHidden).failure(), (Failure{EPERM, kReasonCannotStore}));
    // Writing the time and trying the flags still left no reader on the FIFO.
    EXPECT_FALSE(fifoHasAReader(fifo));
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    // The entry is still a FIFO afterwards.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_NE(st.st_mtim.tv_sec, 0);
}

// ---- A link's target that does not answer ---------------------------------------------

// A look-up that hangs, as one into a share that is gone, until the test lets it go.
std::mutex g_hangMutex;
std::condition_variable g_hangRelease;
bool g_hangReleased = false;
// Passed as linkTargetLookup below. It blocks every caller until g_hangReleased is set, then
// returns ETIMEDOUT.
int hangingLookup(int, const char*, struct stat*) {
    std::unique_lock lock(g_hangMutex);
    g_hangRelease.wait(lock, [] { return g_hangReleased; });
    return ETIMEDOUT;
}

class LinkTargetTest : public PosixFileSystemTest {
protected:
    void SetUp() override {
        // The flag is global and survives the previous test, so each test starts with look-ups
        // blocked again.
        const std::lock_guard lock(g_hangMutex);
        g_hangReleased = false;
    }
    // Lets the hanging look-ups go, and waits until the workers answer again.
    void TearDown() override {
        {
            const std::lock_guard lock(g_hangMutex);
            g_hangReleased = true;
        }
        g_hangRelease.notify_all();
        const Path folder = m_dir.makeFolder("probe-target");
        fs::create_symlink(folder, m_dir.path() / "probe");
        const int dir = ::open(m_dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // Up to 500 tries, 10 ms apart and each with a one-second limit, until the real look-up
        // sees the probe link as leading to a folder again.
        for (int i = 0; i < 500 && linkTarget(lookUpLinkTarget, dir, "probe", std::chrono::seconds(1)) !=
                                       LinkTarget::kFolder;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::close(dir);
    }
};

TEST_F(LinkTargetTest, ATargetThatDoesNotAnswerShowsAsALinkWithTheReason) {
    const Path target = m_dir.makeFolder("target");
    fs::create_symlink(target, m_dir.path() / "to-folder");
    PosixFileSystem::Options options;
    options.linkTargetLookup = hangingLookup;
    // After 50 ms a look-up counts as not answering.
    options.linkTargetLimit = std::chrono::milliseconds(50);
    // A second file system that uses the real calls with these options, separate from m_fs.
    PosixFileSystem hanging(std::make_unique<EntryCalls>(), options);
    FolderTable folders;
    const FolderId folder = folders.anchor(m_dir.path().native());
    const auto pass = hanging.beginPass(folders);

    // Listed and asked as a link, not as the folder it leads to; a wait
    // without a limit would hang here for good.
    EXPECT_EQ(pass->kindOf(folder, "to-folder").value(), EntryKind::kLink);
    const auto listed = pass->listFolder(folder);
    ASSERT_TRUE(listed.ok());
    for (const DirEntry& entry : listed.value())
        EXPECT_EQ(entry.kind, entry.name == "to-folder" ? EntryKind::kLink : EntryKind::kFolder)
            << entry.name;
    // Its facts and a change give the reason; nothing is written through it.
    const Failure noAnswer{ETIMEDOUT, kReasonLinkTargetNoAnswer};
    // Both reading facts and opening fail with ETIMEDOUT and the no-answer reason.
    EXPECT_EQ(pass->readFacts(folder, "to-folder", EntryKind::kLink).failure(), noAnswer);
    EXPECT_EQ(pass->open(folder, "to-folder", EntryKind::kLink).failure(), noAnswer);
    // Once a few workers hang, later questions are answered at once.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(pass->kindOf(folder, "to-folder").value(), EntryKind::kLink);
}

TEST_F(LinkTargetTest, ATargetThatAnswersGivesTheFolderBit) {
    fs::create_symlink(m_dir.makeFolder("target"), m_dir.path() / "to-folder");
    fs::create_symlink(m_dir.makeFile("file"), m_dir.path() / "to-file");
    fs::create_symlink(m_dir.path() / "nowhere", m_dir.path() / "broken");
    FolderTable folders;
    const FolderId folder = folders.anchor(m_dir.path().native());
    const auto pass = m_fs.beginPass(folders);
    // With the real look-up, a link to a folder is told apart from a link to a file or to nowhere.
    EXPECT_EQ(pass->kindOf(folder, "to-folder").value(), EntryKind::kLinkToFolder);
    EXPECT_EQ(pass->kindOf(folder, "to-file").value(), EntryKind::kLink);
    EXPECT_EQ(pass->kindOf(folder, "broken").value(), EntryKind::kLink);
    // Its facts carry the reparse-point and folder bits.
    EXPECT_EQ(pass->readFacts(folder, "to-folder", EntryKind::kLinkToFolder).value().attributes,
              attr::kReparsePoint | attr::kDirectory);
}

// ---- Faults in a later step ---------------------------------------------------------

// Real calls, except the one chosen to fail (or to do nothing and report success).
class FaultyCalls : public EntryCalls {
public:
    // The step to fail: writing the xattr, removing it, or the mode change that takes all write
    // bits away.
    enum class Step { kSetXattr, kRemoveXattr, kChangeModeToReadOnly };
    FaultyCalls(Step step, int error) : m_step(step), m_error(error) {}

    int setXattr(EntryHandle entry, const char* name, const std::string& value) override {
        // m_fired++ is 0 only on the first matching call, so the fault fires once. Later calls,
        // such as those that undo the change, reach the real call.
        if (m_step == Step::kSetXattr && !m_fired++)
            return m_error;
        return EntryCalls::setXattr(entry, name, value);
    }
    int removeXattr(EntryHandle entry, const char* name) override {
        if (m_step == Step::kRemoveXattr && !m_fired++)
            return m_error;
        return EntryCalls::removeXattr(entry, name);
    }
    int changeMode(EntryHandle entry, mode_t mode) override {
        // Only a mode without write bits matches, so making a protected file writable still works.
        if (m_step == Step::kChangeModeToReadOnly && (mode & 0222) == 0 && !m_fired++)
            return m_error;
        return EntryCalls::changeMode(entry, mode);
    }

private:
    Step m_step;
    int m_error;  // 0: pretend success without doing anything
    // Counts the matching calls seen so far.
    int m_fired = 0;
};

// One injected fault: the step, the errno it returns, the state before, the word to write, and the
// failure expected.
struct Fault {
    const char* name;
    FaultyCalls::Step step;
    int error;
    mode_t mode;         // before
    const char* oldHex;  // user.DOSATTRIB before, empty: none
    AttributeWord word;  // to write
    Failure expected;
};

class LaterStepFails : public PosixFileSystemTest, public testing::WithParamInterface<Fault> {};

TEST_P(LaterStepFails, IsReportedAndUndone) {
    const Fault& row = GetParam();
    const Path path = m_dir.makeFile("f", "x");
    setMode(path, row.mode);
    std::optional<std::string> old;
    if (*row.oldHex) {
        old = fromHex(row.oldHex);
        setRaw(path, kDosAttrib, *old);
    }
    // Only the injected calls differ from m_fs.
    PosixFileSystem faulty(std::make_unique<FaultyCalls>(row.step, row.error));

    // The write goes through the faulty calls and must fail with the expected errno and reason.
    const Status status = tolvane::test::writeAttributes(faulty, path, row.word);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.failure(), row.expected);
    // The xattr must be back to its old bytes, or still absent, and the mode must be as it
    // started.
    EXPECT_EQ(getRaw(path), old);
    EXPECT_EQ(modeOf(path), row.mode);
}

// Stored values the faults start from, in v5 and v3 form; an empty oldHex in the table means no
// xattr.
const std::string kOldV5Hidden = "000005000500000011000000020000006cf97895958add01";
const std::string kOldV3Hidden =
    "3078320003000300010000000200000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0";

// For EIO and EROFS the expected reasons are the German texts the backend reports. A call that
// claims success but stores nothing is noticed only when the value is read back, and is reported
// as EOPNOTSUPP.
INSTANTIATE_TEST_SUITE_P(Steps, LaterStepFails,
                         testing::Values(
                             // Write-protected file: made writable for the xattr, which then fails.
                             Fault{"xattr_fails_on_protected_file",
                                   FaultyCalls::Step::kSetXattr,
                                   EIO,
                                   0444,
                                   "",
                                   attr::kHidden,
                                   {EIO, "Ein-/Ausgabefehler beim Zugriff auf das Medium"}},
                             // The xattr is written, removing the write bits fails: the old value comes back.
                             Fault{"chmod_fails_after_xattr",
                                   FaultyCalls::Step::kChangeModeToReadOnly,
                                   EROFS,
                                   0644,
                                   kOldV5Hidden.c_str(),
                                   attr::kReadOnly | attr::kHidden,
                                   {EROFS, "Das Medium ist schreibgeschützt"}},
                             // No flag left and no create time to keep: the xattr goes, or would.
                             Fault{"removal_fails",
                                   FaultyCalls::Step::kRemoveXattr,
                                   EACCES,
                                   0644,
                                   kOldV3Hidden.c_str(),
                                   0,
                                   {EACCES, "Zugriff verweigert"}},
                             // The file system says yes but keeps nothing: found by reading back.
                             Fault{"xattr_silently_dropped",
                                   FaultyCalls::Step::kSetXattr,
                                   0,
                                   0644,
                                   "",
                                   attr::kReadOnly | attr::kSystem,
                                   {EOPNOTSUPP, kReasonCannotStore}}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Listing --------------------------------------------------------------------------

std::vector<std::string> plainReaddir(const Path& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

TEST_F(PosixFileSystemTest, ListsInReaddirOrderWithFolderAndLinkFlags) {
    m_dir.makeFile("a.txt");
    m_dir.makeFolder("sub");
    // A name that is not valid UTF-8.
    m_dir.makeFile("\xff.txt");
    m_dir.makeFile(".dot");
    fs::create_symlink(m_dir.path() / "sub", m_dir.path() / "to-sub");
    fs::create_symlink(m_dir.path() / "a.txt", m_dir.path() / "to-file");
    fs::create_symlink(m_dir.path() / "nowhere", m_dir.path() / "broken");
    for (int i = 0; i < 40; ++i)
        m_dir.makeFile("n" + std::to_string(i));

    const auto listed = tolvane::test::listFolder(m_fs, m_dir.path());
    ASSERT_TRUE(listed.ok()) << listed.failure().reason;
    std::vector<std::string> names;
    for (const DirEntry& e : listed.value())
        names.push_back(e.name);
    // The backend must give the same names in the same order as a plain readdir, and both leave
    // out "." and "..".
    EXPECT_EQ(names, plainReaddir(m_dir.path()));

    for (const DirEntry& e : listed.value()) {
        const std::string& n = e.name;
        // to-sub counts as both a folder and a link, while to-file and broken count only as links.
        const bool folder = n == "sub" || n == "to-sub";
        const bool link = n == "to-sub" || n == "to-file" || n == "broken";
        EXPECT_EQ(showsAsFolder(e.kind), folder) << n;
        EXPECT_EQ(isLink(e.kind), link) << n;
        // The name as given reaches the entry, whatever its bytes.
        EXPECT_TRUE(tolvane::test::readAttributes(m_fs, m_dir.path() / e.name).ok()) << n;
    }
}

TEST_F(PosixFileSystemTest, ListingALinkToAFolderIsRefused) {
    // The path names the link itself, not the folder behind it.
    fs::create_symlink(m_dir.makeFolder("empty"), m_dir.path() / "link");
    EXPECT_EQ(tolvane::test::listFolder(m_fs, m_dir.path() / "link").failure().code,
              ELOOP);  // never followed
}

// ---- File systems without user xattrs: ramfs -----------------------------------------

class RamfsTest : public PosixFileSystemTest {
protected:
    void SetUp() override {
        m_mount = m_dir.makeFolder("ramfs");
        // Mounting needs privileges; without them the test is skipped, and GTEST_SKIP in SetUp
        // also skips the body.
        if (::mount("ramfs", m_mount.c_str(), "ramfs", 0, nullptr) != 0)
            GTEST_SKIP() << "cannot mount ramfs here: " << std::strerror(errno);
        // Lets TearDown unmount only what this SetUp mounted.
        m_mounted = true;
    }
    void TearDown() override {
        // MNT_DETACH unmounts lazily, so a mount still in use is detached anyway.
        if (m_mounted)
            ::umount2(m_mount.c_str(), MNT_DETACH);
    }
    Path m_mount;
    bool m_mounted = false;
};

TEST_F(RamfsTest, FlagsThatCannotBeStoredFailAndChangeNothing) {
    const Path file = m_mount / "f";
    const Path locked = m_mount / "locked";
    const Path folder = m_mount / "d";
    // The entries are made with creat so the backend takes no part in setting up; locked starts
    // without write bits.
    ASSERT_TRUE(::close(::creat(file.c_str(), 0644)) == 0 && ::close(::creat(locked.c_str(), 0444)) == 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const Failure cannotStore{EOPNOTSUPP, kReasonCannotStore};

    EXPECT_EQ(tolvane::test::writeAttributes(m_fs, file, attr::kHidden).failure(), cannotStore);
    // Read-only alone fails here as well, and the file's mode stays 0644.
    EXPECT_EQ(tolvane::test::writeAttributes(m_fs, file, attr::kReadOnly).failure(), cannotStore);
    EXPECT_EQ(modeOf(file), 0644u);
    EXPECT_EQ(tolvane::test::writeAttributes(m_fs, folder, attr::kSystem).failure(), cannotStore);
    // Made writable for the xattr, then put back.
    EXPECT_EQ(tolvane::test::writeAttributes(m_fs, locked, attr::kReadOnly | attr::kArchive).failure(),
              cannotStore);
    EXPECT_EQ(modeOf(locked), 0444u);

    // What the mode alone holds still works.
    EXPECT_EQ(tolvane::test::readAttributes(m_fs, locked).value(), attr::kReadOnly);
    ASSERT_TRUE(tolvane::test::writeAttributes(m_fs, locked, 0).ok());
    // Clearing gives the owner write back: 0444 becomes 0644.
    EXPECT_EQ(modeOf(locked), 0644u);
}

// ---- NTFS through ntfs-3g -----------------------------------------------------------------

class NtfsTest : public PosixFileSystemTest {
protected:
    void SetUp() override {
        const Path image = m_dir.path() / "ntfs.img";
        m_mount = m_dir.makeFolder("ntfs");
        // Each missing tool, device or permission skips the test with its own reason.
        if (std::system("command -v mkntfs >/dev/null && command -v ntfs-3g >/dev/null") != 0)
            GTEST_SKIP() << "mkntfs or ntfs-3g is not installed";
        if (::access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "/dev/fuse is not available: " << std::strerror(errno);
        // An 8 MiB image file formatted as NTFS.
        const std::string make = "truncate -s 8M '" + image.native() + "' && mkntfs -F -q '" +
                                 image.native() + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            GTEST_SKIP() << "mkntfs could not make an image";
        const std::string mountCmd =
            "ntfs-3g '" + image.native() + "' '" + m_mount.native() + "' 2>/dev/null";
        if (std::system(mountCmd.c_str()) != 0)
            GTEST_SKIP() << "ntfs-3g could not mount the image (FUSE not permitted?)";
        m_mounted = true;
    }
    void TearDown() override {
        // Tries a plain unmount first and a lazy one if that fails.
        if (m_mounted && ::umount2(m_mount.c_str(), 0) != 0)
            ::umount2(m_mount.c_str(), MNT_DETACH);
    }
    Path m_mount;
    bool m_mounted = false;
};

TEST_F(NtfsTest, RoundTripsEveryCombinationThroughNtfsAttrib) {
    const Path file = m_mount / "f";
    const Path folder = m_mount / "d";
    std::FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs("some content", out);
    std::fclose(out);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // storeOf must pick the NTFS store for this mount.
    ASSERT_EQ(storeOf(file), AttributeStore::Kind::kNtfs);

    // One file and one folder are rewritten through every combination in turn.
    for (const Combination& c : allCombinations()) {
        const Path path = c.folder ? folder : file;
        const AttributeWord folderBit = c.folder ? attr::kDirectory : 0;
        const Status status = tolvane::test::writeAttributes(m_fs, path, c.word);
        ASSERT_TRUE(status.ok()) << status.failure().reason << " " << path << " 0x" << std::hex << c.word;
        EXPECT_EQ(tolvane::test::readAttributes(m_fs, path).value(), c.word | folderBit)
            << path << std::hex << c.word;
        const auto raw = getRaw(path, "system.ntfs_attrib_be");
        // The attribute is four bytes in big-endian order.
        ASSERT_TRUE(raw.has_value() && raw->size() == 4);
        // Byte 3 is the lowest-order byte, and its changeable bits must equal the word written.
        const auto be = static_cast<AttributeWord>(static_cast<unsigned char>((*raw)[3]));
        EXPECT_EQ(be & attr::kChangeable, c.word) << std::hex << c.word;
        // user.* would become a named stream here.
        EXPECT_FALSE(getRaw(path).has_value());
    }
}

TEST_F(NtfsTest, SystemOnAnEmptyFileIsNoSilentSuccess) {
    // ntfs-3g presents an empty file with the system flag as a pipe; the
    // kernel then refuses the changed entry (EIO) until its cache forgets it.
    const Path empty = m_mount / "empty";
    ASSERT_EQ(::close(::creat(empty.c_str(), 0644)), 0);
    const Status status = tolvane::test::writeAttributes(m_fs, empty, attr::kSystem);
    // Both outcomes pass, but a success must really have stored the system flag.
    if (status.ok())
        EXPECT_EQ(tolvane::test::readAttributes(m_fs, empty).value() & attr::kChangeable, attr::kSystem);
    else
        EXPECT_EQ(status.failure().code, EIO) << status.failure().reason;
}

// ---- FAT --------------------------------------------------------------------------------

TEST(PosixFatTest, RoundTripsThroughTheFatIoctl) {
    TempDir dir;
    const Path image = dir.path() / "fat.img";
    const Path mountPoint = dir.makeFolder("fat");
    // Making, formatting and loop-mounting the image run as one command, and any failure skips the
    // test.
    const std::string make = "truncate -s 4M '" + image.native() + "' && mkfs.vfat '" + image.native() +
                             "' >/dev/null 2>&1 && mount -t vfat -o loop '" + image.native() + "' '" +
                             mountPoint.native() + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a vfat image here (no vfat module, loop device or mkfs.vfat)";
    PosixFileSystem fsys;
    const Path file = mountPoint / "F.TXT";
    ::close(::creat(file.c_str(), 0644));
    EXPECT_EQ(storeOf(file), AttributeStore::Kind::kFat);
    // Only EXPECT is used in the loop, so the unmount at the end runs even after a mismatch.
    for (const Combination& c : allCombinations()) {
        // Folders are left out; only the file is written.
        if (c.folder)
            continue;
        EXPECT_TRUE(tolvane::test::writeAttributes(fsys, file, c.word).ok()) << std::hex << c.word;
        EXPECT_EQ(tolvane::test::readAttributes(fsys, file).value(), c.word) << std::hex << c.word;
    }
    EXPECT_TRUE(
        tolvane::test::readAttributes(fsys, mountPoint).ok());  // the root folder has no FAT attributes
    ::umount2(mountPoint.c_str(), MNT_DETACH);
}

// ---- Last-write time ------------------------------------------------------------------

// Sets TZ for one scope and puts the previous value back.
class ZoneScope {
public:
    // The old TZ is copied because the pointer from getenv may not stay valid after setenv; tzset
    // makes the change take effect.
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts TZ back, or unsets it if it was unset, and rereads it.
    ~ZoneScope() {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set.
    std::optional<std::string> m_old;
};

FileTime utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    using namespace std::chrono;
    // Builds the instant from calendar fields taken as UTC.
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

struct Conversion {
    const char* name;
    const char* zone;
    LocalDateTime local;
    // Empty when the local fields name no real date or time.
    std::optional<FileTime> expected;
};

class LocalToUtc : public testing::TestWithParam<Conversion> {};

TEST_P(LocalToUtc, UsesTheOffsetInForceAtThatDate) {
    // TZ is set only for this case and put back after it.
    const ZoneScope zone(GetParam().zone);
    EXPECT_EQ(PosixFileSystem::localToUtc(GetParam().local), GetParam().expected);
}

// Berlin is one hour ahead of UTC in winter and two in summer. 02:30 on 31 March 2024 does not
// exist and comes out as 01:30 UTC, i.e. 03:30 local. 02:30 on 27 October occurs twice, and the
// first, summer-time occurrence is taken (00:30 UTC). 2100 is not a leap year because it is
// divisible by 100 but not 400, and second 60 is refused.
INSTANTIATE_TEST_SUITE_P(
    Dates, LocalToUtc,
    testing::Values(
        Conversion{"berlin_winter", "Europe/Berlin", {2002, 1, 15, 10, 20, 30}, utc(2002, 1, 15, 9, 20, 30)},
        Conversion{"berlin_summer", "Europe/Berlin", {2002, 5, 7, 14, 5, 9}, utc(2002, 5, 7, 12, 5, 9)},
        Conversion{
            "berlin_before_gap", "Europe/Berlin", {2024, 3, 31, 1, 59, 59}, utc(2024, 3, 31, 0, 59, 59)},
        Conversion{
            "berlin_gap_moves_forward", "Europe/Berlin", {2024, 3, 31, 2, 30, 0}, utc(2024, 3, 31, 1, 30, 0)},
        Conversion{"berlin_after_gap", "Europe/Berlin", {2024, 3, 31, 3, 0, 0}, utc(2024, 3, 31, 1, 0, 0)},
        Conversion{"berlin_repeated_hour_first",
                   "Europe/Berlin",
                   {2024, 10, 27, 2, 30, 0},
                   utc(2024, 10, 27, 0, 30, 0)},
        Conversion{
            "berlin_after_repeat", "Europe/Berlin", {2024, 10, 27, 3, 0, 0}, utc(2024, 10, 27, 2, 0, 0)},
        Conversion{"berlin_1970", "Europe/Berlin", {1970, 1, 1, 0, 0, 0}, utc(1969, 12, 31, 23, 0, 0)},
        Conversion{"berlin_2099", "Europe/Berlin", {2099, 12, 31, 23, 59, 59}, utc(2099, 12, 31, 22, 59, 59)},
        // Half-hour shift: the gap is 30 minutes, so 02:15 becomes 02:45.
        Conversion{
            "lord_howe_gap", "Australia/Lord_Howe", {2024, 10, 6, 2, 15, 0}, utc(2024, 10, 5, 15, 45, 0)},
        Conversion{"lord_howe_repeated_first",
                   "Australia/Lord_Howe",
                   {2024, 4, 7, 1, 45, 0},
                   utc(2024, 4, 6, 14, 45, 0)},
        Conversion{"utc", "UTC", {2010, 6, 1, 12, 0, 0}, utc(2010, 6, 1, 12, 0, 0)},
        Conversion{"feb_29_2100_is_no_date", "Europe/Berlin", {2100, 2, 29, 12, 0, 0}, std::nullopt},
        Conversion{"month_13", "Europe/Berlin", {2002, 13, 1, 0, 0, 0}, std::nullopt},
        Conversion{"day_0", "Europe/Berlin", {2002, 1, 0, 0, 0, 0}, std::nullopt},
        Conversion{"hour_24", "Europe/Berlin", {2002, 1, 1, 24, 0, 0}, std::nullopt},
        Conversion{"second_60", "Europe/Berlin", {2002, 1, 1, 0, 0, 60}, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

class TimeTest : public PosixFileSystemTest {
protected:
    // Every test in this fixture runs with TZ set to Berlin, restored when the fixture ends.
    ZoneScope m_zone{"Europe/Berlin"};
};

TEST_F(TimeTest, ALinkGetsItsOwnTimeNotItsTargets) {
    const Path file = m_dir.makeFile("target");
    const Path link = m_dir.path() / "link";
    fs::create_symlink(file, link);
    // The target's time is read before the link is touched.
    const FileTime targetBefore = tolvane::test::readLastWriteTime(m_fs, file).value();
    ASSERT_TRUE(tolvane::test::writeLastWriteTime(m_fs, link, {2002, 5, 7, 14, 5, 9}).ok());
    // 14:05:09 in Berlin summer time is 12:05:09 UTC, and the link reports that.
    EXPECT_EQ(tolvane::test::readLastWriteTime(m_fs, link).value(), utc(2002, 5, 7, 12, 5, 9));
    // The target keeps the time it had.
    EXPECT_EQ(tolvane::test::readLastWriteTime(m_fs, file).value(), targetBefore);
}

}  // namespace
}  // namespace tolvane::platform::posix
