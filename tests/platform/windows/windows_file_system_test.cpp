/*
 * Tests the Windows file-system backend against real files in temporary folders. It covers the
 * German reason text and number for each Win32 code, paths beyond the classic length limit, and a
 * time write on a file held open without sharing. Most tests build a FolderTable first, hand it to
 * beginPass and then reach entries through the pass by folder id and one name. The WaysIn fixture
 * swaps folders or entries for links or new folders between or during passes. It checks that each
 * way in then fails with a fixed failure, while a file outside the tree keeps its flags and time.
 */
#include "platform/windows/windows_file_system.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>
#include <winternl.h>

#include "platform/path.h"
#include "platform/windows/windows_errors.h"
#include "tests/platform/windows/links.h"
#include "tests/platform/windows/wine.h"
#include "tests/support/path_access.h"
#include "tests/support/temp_dir.h"

namespace tolvane::platform::windows {
namespace {

using test::TempDir;

// ---- Failure reasons ----------------------------------------------------------------

struct Reason {
    // Used by the generator lambda of the instantiation as the test's suffix, so each must be a
    // distinct identifier.
    const char* name;
    std::uint32_t code;
    const char* expected;
};

class Win32Reason : public testing::TestWithParam<Reason> {};

TEST_P(Win32Reason, IsGermanWithTheCodeAsTheNumber) {
    // Failure stores the code as an int, so the expected value casts the same DWORD that was
    // passed in.
    EXPECT_EQ(failureFromWin32(GetParam().code),
              (Failure{static_cast<int>(GetParam().code), GetParam().expected}));
}

// Several codes share one text: file, path and net-name not found all read the same. The two link
// codes are the named constants from windows_errors.h, not system ERROR_ values.
INSTANTIATE_TEST_SUITE_P(
    Codes, Win32Reason,
    testing::Values(
        Reason{"file_not_found", ERROR_FILE_NOT_FOUND, "Datei oder Ordner nicht gefunden"},
        Reason{"path_not_found", ERROR_PATH_NOT_FOUND, "Datei oder Ordner nicht gefunden"},
        Reason{"bad_net_name", ERROR_BAD_NET_NAME, "Datei oder Ordner nicht gefunden"},
        Reason{"access_denied", ERROR_ACCESS_DENIED, "Zugriff verweigert"},
        Reason{"write_protect", ERROR_WRITE_PROTECT, "Das Medium ist schreibgeschützt"},
        Reason{"sharing_violation", ERROR_SHARING_VIOLATION, "Die Datei oder der Ordner wird gerade benutzt"},
        Reason{"invalid_name", ERROR_INVALID_NAME, "Der Name ist ungültig"},
        Reason{"too_long", ERROR_FILENAME_EXCED_RANGE, "Der Name oder Pfad ist zu lang"},
        Reason{"not_ready", ERROR_NOT_READY, "Das Laufwerk ist nicht bereit"},
        Reason{"disk_full", ERROR_DISK_FULL, "Auf dem Medium ist kein Platz mehr frei"},
        Reason{"stopped_on_link", kErrorStoppedOnLink,
               "Zu viele oder nicht verfolgte symbolische Verknüpfungen"},
        Reason{"link_on_the_way", kErrorReparsePointEncountered, "Der Pfad enthält eine Verknüpfung"},
        Reason{"replaced", ERROR_FILE_INVALID, "Der Eintrag wurde inzwischen ersetzt oder entfernt"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Win32ReasonOther, AnyOtherCodeHasAReasonAndKeepsItsNumber) {
    // Two codes outside the table: a real system code, whose text may come from the system's
    // message, and one with no known text at all.
    for (const std::uint32_t code : {std::uint32_t{ERROR_OUTOFMEMORY}, std::uint32_t{0x2BADBEEF}}) {
        const Failure failure = failureFromWin32(code);
        EXPECT_EQ(failure.code, static_cast<int>(code));
        EXPECT_FALSE(failure.reason.empty());
        // No full stop or line break from the system's message text.
        EXPECT_NE(failure.reason.back(), '.');
        // A system message usually ends in a full stop and a line break; the reason must have both
        // trimmed.
        EXPECT_NE(failure.reason.back(), '\n');
    }
    // A code with no text of its own falls back to this fixed reason.
    EXPECT_EQ(failureFromWin32(0x2BADBEEF).reason, "Unbekannter Fehler");
}

// ---- Long paths ---------------------------------------------------------------------------

TEST(WindowsLongPath, EveryOperationReachesAPathBeyondTheClassicLimit) {
    TempDir dir;
    // Made with the prefix here; the backend gets the plain path.
    Path folder = dir.path();
    // Each step adds a name of 60 x's followed by the current length. From a 40-character temp
    // path the names are 62, 63, 64 and 64 characters, each with a separator, and the loop stops
    // near 359. No single name nears the per-name limit, but the whole path passes MAX_PATH.
    while (folder.native().size() < 300) {
        folder /= std::wstring(60, L'x') + std::to_wstring(folder.native().size());
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + folder.native()).c_str(), nullptr)) << ::GetLastError();
    }
    const Path file = folder / L"lang.txt";
    // CREATE_NEW fails if the file already exists, so a leftover from the loop above cannot pass
    // unnoticed.
    const HANDLE h = ::CreateFileW((L"\\\\?\\" + file.native()).c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << ::GetLastError();
    ::CloseHandle(h);

    WindowsFileSystem fs;
    const auto before = tolvane::test::readAttributes(fs, file);
    ASSERT_TRUE(before.ok()) << before.failure().reason;
    ASSERT_TRUE(tolvane::test::writeAttributes(fs, file, attr::kHidden | attr::kArchive).ok());
    // Masking with kChangeable compares only the flags the backend may set and ignores any the
    // system adds itself.
    EXPECT_EQ(tolvane::test::readAttributes(fs, file).value() & attr::kChangeable,
              attr::kHidden | attr::kArchive);
    ASSERT_TRUE(tolvane::test::writeLastWriteTime(fs, file, {2002, 5, 7, 14, 5, 9}).ok());
    EXPECT_TRUE(tolvane::test::readFacts(fs, file).ok());
    // The deepest folder holds only the one file, so exactly one entry is expected.
    const auto listed = tolvane::test::listFolder(fs, folder);
    ASSERT_TRUE(listed.ok()) << listed.failure().reason;
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(listed.value()[0].name, Path(L"lang.txt"));

    // The same entry reached by names from an anchor far above it: no name
    // on the way is longer than the system's limit, the whole way is.
    FolderTable folders;
    FolderId deep = folders.anchor(dir.path().native());
    // Iterating the relative path yields one name per folder made above, so deep ends as the id of
    // folder itself.
    for (Path rest = folder.lexically_relative(dir.path()); const Path& name : rest)
        deep = folders.child(deep, name.native());
    // This second route goes through a pass, which opens each folder by name from the anchor
    // instead of by the full path.
    const auto pass = fs.beginPass(folders);
    const auto names = pass->listFolder(deep);
    ASSERT_TRUE(names.ok()) << names.failure().reason;
    ASSERT_EQ(names.value().size(), 1u);
    auto entry = pass->open(deep, L"lang.txt", EntryKind::kFile);
    ASSERT_TRUE(entry.ok()) << entry.failure().reason;
    EXPECT_EQ(entry.value()->facts().attributes & attr::kChangeable, attr::kHidden | attr::kArchive);
    ASSERT_TRUE(entry.value()->writeAttributes(attr::kArchive).ok());  // so that the folder can be removed
    // Read back through the plain-path helper to show that the pass's write reached the same file.
    EXPECT_EQ(tolvane::test::readAttributes(fs, file).value() & attr::kChangeable, attr::kArchive);
}

// ---- Times of a file that is held open --------------------------------------------------------

TEST(WindowsTime, AFileHeldOpenWithoutSharingStillGetsItsTime) {
    TempDir dir;
    const Path path = dir.makeFile("held.txt", "x");
    // Share mode 0 lets no other open read or write the file while holder stays open.
    const HANDLE holder =
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE) << ::GetLastError();
    WindowsFileSystem fs;
    const Status status = tolvane::test::writeLastWriteTime(fs, path, {2002, 5, 7, 14, 5, 9});
    // Read while the holder is still open; it is compared below with the time after an unhindered
    // write.
    const auto after = tolvane::test::readLastWriteTime(fs, path);
    ::CloseHandle(holder);
    ASSERT_TRUE(status.ok()) << status.failure().reason;
    const auto again = tolvane::test::writeLastWriteTime(fs, path, {2002, 5, 7, 14, 5, 9});
    ASSERT_TRUE(again.ok());
    // Equal times show the write made under the holder stored exactly what a normal write stores.
    EXPECT_EQ(after.value(), tolvane::test::readLastWriteTime(fs, path).value());
}

// ---- Ways in --------------------------------------------------------------------------------

const Failure kLinkOnTheWay{static_cast<int>(kErrorReparsePointEncountered),
                            "Der Pfad enthält eine Verknüpfung"};
const Failure kReplaced{ERROR_FILE_INVALID, "Der Eintrag wurde inzwischen ersetzt oder entfernt"};

// The flags and last-write time of a path as the system itself reads them.
struct Stamp {
    // INVALID_FILE_ATTRIBUTES marks a path the system could not read.
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    // The high and low DWORDs of the FILETIME are joined into one 64-bit count, so a single
    // compare covers the whole time.
    std::uint64_t lastWrite = 0;
    // The defaulted equality compares both fields, so a change of either a flag or the time makes
    // two stamps differ.
    friend bool operator==(const Stamp&, const Stamp&) = default;
};
Stamp stampOf(const Path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return {};
    return {data.dwFileAttributes,
            (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime};
}

// tree\sub\f.txt is listed; outside\f.txt is what a link put in sub's place
// would lead to, and must never change.
class WaysIn : public testing::Test {
protected:
    void SetUp() override {
        m_dir.makeFile("tree/sub/f.txt", "x");
        m_dir.makeFile("outside/f.txt", "y");
        // Only tree is an anchor; sub is reached by name through it, which is what lets a swapped
        // sub be caught.
        m_tree = m_folders.anchor(path("tree").native());
        m_sub = m_folders.child(m_tree, L"sub");
        m_outsideBefore = stampOf(path("outside/f.txt"));
        // A failed assertion in SetUp stops the test before its body runs.
        ASSERT_NE(m_outsideBefore.attributes, INVALID_FILE_ATTRIBUTES);
    }

    // make_preferred turns the forward slashes of the literals into backslashes before any Win32
    // call sees them.
    Path path(const char* relative) const { return (m_dir.path() / relative).make_preferred(); }

    // Moves tree\sub aside and puts a link to outside in its place.
    std::string swapSubForALink() {
        // A move rather than a delete keeps the old f.txt, which some tests later check in
        // sub.old. Any returned text makes the caller skip the test.
        if (!::MoveFileW(path("tree/sub").c_str(), path("tree/sub.old").c_str()))
            return "cannot move the folder aside";
        // An empty string means the link was made, as every caller reads it; any text is the
        // reason to skip.
        return m_links.toFolder(path("tree/sub"), path("outside"));
    }

    // Every way to reach f.txt in sub fails with `failure`, and nothing outside changes.
    void expectNoWayIn(FileSystemPass& pass, const Failure& failure) {
        EXPECT_EQ(pass.listFolder(m_sub).failure(), failure);
        EXPECT_EQ(pass.readFacts(m_sub, L"f.txt", EntryKind::kFile).failure(), failure);
        EXPECT_EQ(pass.open(m_sub, L"f.txt", EntryKind::kFile).failure(), failure);
        // The outside file must keep the flags and time captured in SetUp.
        EXPECT_EQ(stampOf(path("outside/f.txt")), m_outsideBefore);
    }

    TempDir m_dir;
    test::Links m_links;
    FolderTable m_folders;
    FolderId m_tree = kNoFolder;
    FolderId m_sub = kNoFolder;
    Stamp m_outsideBefore;
};

TEST_F(WaysIn, AFolderSwappedForALinkBetweenPassesIsNotEntered) {
    WindowsFileSystem fs;
    // This first pass lists sub and is then destroyed, so the second pass starts with no handle of
    // its own.
    ASSERT_TRUE(fs.beginPass(m_folders)->listFolder(m_sub).ok());
    if (const std::string why = swapSubForALink(); !why.empty())
        GTEST_SKIP() << why;
    expectNoWayIn(*fs.beginPass(m_folders), kLinkOnTheWay);
}

TEST_F(WaysIn, AFolderSwappedOnceItsHandleIsClosedIsNotEntered) {
    WindowsFileSystem fs(WindowsFileSystem::Options{1});
    const auto pass = fs.beginPass(m_folders);
    ASSERT_TRUE(pass->listFolder(m_sub).ok());
    // With a limit of one handle, listing tree closes sub's handle. After the swap, the pass must
    // reopen sub by name and meets the link.
    ASSERT_TRUE(pass->listFolder(m_tree).ok());  // sub's handle makes room for tree's
    if (const std::string why = swapSubForALink(); !why.empty())
        GTEST_SKIP() << why;
    expectNoWayIn(*pass, kLinkOnTheWay);
}

TEST_F(WaysIn, AFolderReplacedByAnotherWithinAPassIsNotTheOneListed) {
    WindowsFileSystem fs(WindowsFileSystem::Options{1});
    const auto pass = fs.beginPass(m_folders);
    ASSERT_TRUE(pass->listFolder(m_sub).ok());
    ASSERT_TRUE(pass->listFolder(m_tree).ok());
    // A real folder, not a link, now takes sub's name, so the failure expected is kReplaced rather
    // than kLinkOnTheWay.
    ASSERT_TRUE(::MoveFileW(path("tree/sub").c_str(), path("tree/sub.old").c_str()));
    m_dir.makeFile("tree/sub/f.txt", "z");
    // The reopened sub is not the folder this pass listed earlier, so every way in reports it as
    // replaced.
    expectNoWayIn(*pass, kReplaced);
    // The new f.txt has no hidden flag set.
    EXPECT_EQ(stampOf(path("tree/sub/f.txt")).attributes & attr::kHidden, 0u);
}

TEST_F(WaysIn, AFolderHeldOpenStaysTheOneListedOrFails) {
    WindowsFileSystem fs;
    const auto pass = fs.beginPass(m_folders);
    // With the default options, sub's handle stays open in the pass through the swap below.
    ASSERT_TRUE(pass->listFolder(m_sub).ok());
    if (const std::string why = swapSubForALink(); !why.empty())
        GTEST_SKIP() << why;
    auto entry = pass->open(m_sub, L"f.txt", EntryKind::kFile);
    if (test::runningUnderWine()) {
        // Wine looks a name up by its folder's path, not through the folder's
        // handle: it reaches the link, which the check after opening finds.
        EXPECT_EQ(entry.failure(), kLinkOnTheWay);
    } else {
        // The folder's handle stays on the folder moved aside, and so does the entry.
        ASSERT_TRUE(entry.ok()) << entry.failure().reason;
        ASSERT_TRUE(entry.value()->writeAttributes(attr::kHidden | attr::kArchive).ok());
        // The flags land on the file in sub.old, the folder the handle still refers to.
        EXPECT_EQ(stampOf(path("tree/sub.old/f.txt")).attributes & attr::kChangeable,
                  attr::kHidden | attr::kArchive);
    }
    EXPECT_EQ(stampOf(path("outside/f.txt")), m_outsideBefore);
}

TEST_F(WaysIn, AnEntrySwappedForALinkIsNotChanged) {
    WindowsFileSystem fs;
    const auto pass = fs.beginPass(m_folders);
    ASSERT_TRUE(pass->listFolder(m_sub).ok());
    // Only the entry is swapped; sub itself stays the folder that was listed.
    ASSERT_TRUE(::DeleteFileW(path("tree/sub/f.txt").c_str()));
    if (const std::string why = m_links.toFile(path("tree/sub/f.txt"), path("outside/f.txt")); !why.empty())
        GTEST_SKIP() << why;
    // Reading and opening both refuse the link, so outside\f.txt can be neither read through it
    // nor changed.
    EXPECT_EQ(pass->readFacts(m_sub, L"f.txt", EntryKind::kFile).failure(), kLinkOnTheWay);
    EXPECT_EQ(pass->open(m_sub, L"f.txt", EntryKind::kFile).failure(), kLinkOnTheWay);
    EXPECT_EQ(stampOf(path("outside/f.txt")), m_outsideBefore);
}

// The link is part of the anchor path the user gave, so the pass follows it and works on the
// folder behind it.
TEST_F(WaysIn, ALinkInTheAnchorIsTheUsersChoice) {
    if (const std::string why = m_links.toFolder(path("to-tree"), path("tree")); !why.empty())
        GTEST_SKIP() << why;
    WindowsFileSystem fs;
    FolderTable folders;
    const FolderId sub = folders.child(folders.anchor(path("to-tree").native()), L"sub");
    const auto pass = fs.beginPass(folders);
    const auto listed = pass->listFolder(sub);
    ASSERT_TRUE(listed.ok()) << listed.failure().reason;
    ASSERT_EQ(listed.value().size(), 1u);
    auto entry = pass->open(sub, L"f.txt", EntryKind::kFile);
    ASSERT_TRUE(entry.ok()) << entry.failure().reason;
    ASSERT_TRUE(entry.value()->writeAttributes(attr::kHidden | attr::kArchive).ok());
    // The write reaches the real file under tree, through the link.
    EXPECT_EQ(stampOf(path("tree/sub/f.txt")).attributes & attr::kChangeable, attr::kHidden | attr::kArchive);
}

TEST_F(WaysIn, ALinkedFolderIsListedAsSuchAndNeverEntered) {
    if (const std::string why = m_links.toFolder(path("tree/to-outside"), path("outside")); !why.empty())
        GTEST_SKIP() << why;
    WindowsFileSystem fs;
    const auto pass = fs.beginPass(m_folders);
    const auto listed = pass->listFolder(m_tree);
    ASSERT_TRUE(listed.ok()) << listed.failure().reason;
    std::vector<EntryKind> kinds;
    // Collecting the kind of every entry with that name also shows that the link is listed exactly
    // once.
    for (const DirEntry& entry : listed.value())
        if (entry.name == L"to-outside")
            kinds.push_back(entry.kind);
    EXPECT_EQ(kinds, std::vector<EntryKind>{EntryKind::kLinkToFolder});
    // A child id through the link can be made, but listing it as a folder fails instead of
    // entering outside.
    EXPECT_EQ(pass->listFolder(m_folders.child(m_tree, L"to-outside")).failure(), kLinkOnTheWay);
    EXPECT_EQ(pass->kindOf(m_tree, L"to-outside").value(), EntryKind::kLinkToFolder);

    const auto facts = pass->readFacts(m_tree, L"to-outside", EntryKind::kLinkToFolder);
    if (test::runningUnderWine()) {
        // Wine opens nothing but what a link leads to: the link itself is out of reach.
        EXPECT_EQ(facts.failure(), kLinkOnTheWay);
    } else {
        ASSERT_TRUE(facts.ok()) << facts.failure().reason;
        // Outside Wine, the link's own facts carry both the directory and reparse-point flags.
        EXPECT_EQ(facts.value().attributes & (attr::kDirectory | attr::kReparsePoint),
                  attr::kDirectory | attr::kReparsePoint);
    }
    EXPECT_EQ(stampOf(path("outside/f.txt")), m_outsideBefore);
}

TEST_F(WaysIn, ANameIsOneNameInsideItsFolder) {
    WindowsFileSystem fs;
    const auto pass = fs.beginPass(m_folders);
    // A name must be exactly one name: separators, dot names, an empty name and a stream suffix
    // are all refused.
    for (const wchar_t* name : {L"sub\\f.txt", L"sub/f.txt", L"..", L".", L"", L"f.txt:stream"}) {
        EXPECT_EQ(pass->kindOf(m_tree, name).failure().code, ERROR_INVALID_NAME)
            << displayText(NameView(name));
        EXPECT_EQ(pass->open(m_sub, name, EntryKind::kFile).failure().code, ERROR_INVALID_NAME);
        // The table lets a child id with a bad name be made; only the pass rejects it when it is
        // used.
        EXPECT_EQ(pass->listFolder(m_folders.child(m_tree, name)).failure().code, ERROR_INVALID_NAME);
    }
}

// ---- The kind an entry was listed with ------------------------------------------------------

struct KindChange {
    // name is the suffix of the test, wasFolder the kind made first, and expected the failure once
    // the kind has changed.
    const char* name;
    bool wasFolder;
    Failure expected;
};

class KindChanged : public testing::TestWithParam<KindChange> {};

TEST_P(KindChanged, TheEntryIsNoLongerTheOneListed) {
    TempDir dir;
    const bool wasFolder = GetParam().wasFolder;
    const Path path = wasFolder ? dir.makeFolder("e") : dir.makeFile("e", "x");
    FolderTable folders;
    const FolderId folder = folders.anchor(dir.path().native());
    WindowsFileSystem fs;
    const auto pass = fs.beginPass(folders);
    // This kind is what a listing would have recorded; it is passed back below as the expected
    // kind.
    const EntryKind listed = pass->kindOf(folder, L"e").value();
    ASSERT_EQ(listed, wasFolder ? EntryKind::kFolder : EntryKind::kFile);

    ASSERT_TRUE(wasFolder ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str()));
    // The same name now holds an entry of the other kind.
    wasFolder ? dir.makeFile("e", "x") : dir.makeFolder("e");
    EXPECT_EQ(pass->readFacts(folder, L"e", listed).failure(), GetParam().expected);
    EXPECT_EQ(pass->open(folder, L"e", listed).failure(), GetParam().expected);
    // path now names the new entry; the failed calls must not have set its hidden flag.
    EXPECT_EQ(stampOf(path).attributes & attr::kHidden, 0u);
}

INSTANTIATE_TEST_SUITE_P(Changes, KindChanged,
                         testing::Values(KindChange{"file_became_folder", false, kReplaced},
                                         KindChange{"folder_became_file", true, kReplaced}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Roots and the folder-handle cache ------------------------------------------------------

TEST(WindowsAnchors, ADriveRootAndTheLongFormAreAnchorsLikeAnyFolder) {
    TempDir dir;
    dir.makeFile("f.txt", "x");
    const Path root = dir.path().root_path();
    const Path first = *dir.path().relative_path().begin();
    FolderTable folders;
    const FolderId rootFolder = folders.anchor(root.native());
    const FolderId longForm = folders.anchor(L"\\\\?\\" + dir.path().native());
    WindowsFileSystem fs;
    const auto pass = fs.beginPass(folders);
    EXPECT_EQ(pass->kindOf(rootFolder, first.native()).value(), EntryKind::kFolder);
    const auto listed = pass->listFolder(rootFolder);
    ASSERT_TRUE(listed.ok()) << listed.failure().reason;
    EXPECT_TRUE(std::any_of(listed.value().begin(), listed.value().end(),
                            [&](const DirEntry& e) { return sameText(e.name, first.native()); }));
    const auto facts = pass->readFacts(longForm, L"f.txt", EntryKind::kFile);
    ASSERT_TRUE(facts.ok()) << facts.failure().reason;
    EXPECT_EQ(facts.value().attributes & attr::kDirectory, 0u);
}

TEST(WindowsFolderHandles, WithOneHandleEveryFolderIsOpenedAgainFromItsAnchor) {
    TempDir dir;
    for (const char* name : {"a/f.txt", "a/b/f.txt", "a/b/c/f.txt", "d/f.txt"})
        dir.makeFile(name, "x");
    FolderTable folders;
    const FolderId top = folders.anchor(dir.path().native());
    const FolderId a = folders.child(top, L"a");
    const FolderId b = folders.child(a, L"b");
    // c comes before its parents, then d, then a, b and a again. With one handle, each step closes
    // the last one and reopens its folder by names from top.
    const std::vector<FolderId> order = {folders.child(b, L"c"), folders.child(top, L"d"), a, b, a};
    WindowsFileSystem fs(WindowsFileSystem::Options{1});
    const auto pass = fs.beginPass(folders);
    for (const FolderId folder : order) {
        const auto listed = pass->listFolder(folder);
        ASSERT_TRUE(listed.ok()) << listed.failure().reason;
        auto entry = pass->open(folder, L"f.txt", EntryKind::kFile);
        ASSERT_TRUE(entry.ok()) << displayText(folders.pathText(folder)) << ": " << entry.failure().reason;
        EXPECT_TRUE(entry.value()->writeAttributes(attr::kHidden | attr::kArchive).ok());
    }
    // The deepest file got its flags, even though its folder was opened first with no parent
    // handle cached.
    EXPECT_EQ(stampOf(dir.path() / L"a" / L"b" / L"c" / L"f.txt").attributes & attr::kChangeable,
              attr::kHidden | attr::kArchive);
}

TEST(WindowsFolderHandles, APassKeepsNoMoreOpenThanItsLimitAndClosesThemAtItsEnd) {
    TempDir dir;
    FolderTable folders;
    const FolderId top = folders.anchor(dir.path().native());
    std::vector<FolderId> subfolders;
    for (int i = 0; i < 12; ++i) {
        dir.makeFile("d" + std::to_string(i) + "/f.txt", "x");
        subfolders.push_back(folders.child(top, L"d" + std::to_wstring(i)));
    }
    const auto openHandles = [] {
        DWORD count = 0;
        // A count of 0 is treated as no answer, so the handle table below is tried instead.
        if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count > 0)
            return count;
        // Wine answers 0 above, and counts them in the system's handle table.
        struct Handle {
            // Fields of one entry in the system handle table; only process is read.
            USHORT process;
            USHORT backTrace;
            UCHAR type;
            UCHAR flags;
            USHORT value;
            PVOID object;
            ULONG access;
        };
        // 2 to the 17th ULONG_PTRs, which is 1 MiB on 64-bit. If the system table needs more, the
        // call fails and the lambda gives 0.
        std::vector<ULONG_PTR> table(1 << 17);
        constexpr auto kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);
        // A negative NTSTATUS means failure.
        if (::NtQuerySystemInformation(kSystemHandleInformation, table.data(),
                                       static_cast<ULONG>(table.size() * sizeof(ULONG_PTR)), nullptr) < 0)
            return DWORD{0};
        // The first ULONG holds the entry count, padded to pointer size, so the entries start at
        // table[1].
        const ULONG entries = *reinterpret_cast<const ULONG*>(table.data());  // then padding
        const auto* handle = reinterpret_cast<const Handle*>(&table[1]);
        return static_cast<DWORD>(std::count_if(handle, handle + entries, [](const Handle& h) {
            // The process field is only 16 bits wide, so the process id is cut to the same width
            // before comparing.
            return h.process == static_cast<USHORT>(::GetCurrentProcessId());
        }));
    };
    WindowsFileSystem fs(WindowsFileSystem::Options{3});
    auto pass = fs.beginPass(folders);
    // Measured after the pass exists, so only handles opened later by its calls are counted.
    const DWORD before = openHandles();
    ASSERT_NE(before, 0u);
    for (const FolderId folder : subfolders) {
        ASSERT_TRUE(pass->listFolder(folder).ok());
        ASSERT_TRUE(pass->readFacts(folder, L"f.txt", EntryKind::kFile).ok());
        // Twelve folders pass through a limit of three, so at most three more handles may stay
        // open at any time.
        EXPECT_LE(openHandles(), before + 3);
    }
    // Ending the pass must close every folder handle it kept, bringing the count back to its
    // start.
    pass.reset();
    EXPECT_EQ(openHandles(), before);
}

}  // namespace
}  // namespace tolvane::platform::windows
