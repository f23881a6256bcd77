/*
 * Checks the Windows rules of path handling. Two spellings of a path count as one when they differ
 * only in letter case, and their hashes must agree; a folder table must match entries whichever
 * way their folder was reached. Paths split into an openable folder and a last name, and joinName
 * rebuilds them. Paths turn into UTF-8 display text, and file URIs map to drive paths or shares.
 * Every parameterized suite names its cases through the lambda that ends it.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>

#include "platform/folder_table.h"
#include "platform/path.h"
#include "platform/uri_list.h"

namespace tolvane::platform {
namespace {

// ---- Identity -----------------------------------------------------------------------

struct Pair {
    const char* name;
    std::wstring a;
    std::wstring b;
    bool same;
};

class WindowsSamePath : public testing::TestWithParam<Pair> {};

// Each pair is checked in both argument orders, and sameText on the raw strings must agree with
// samePath. Only equal pairs are checked for equal hashes, because a hash has to agree with
// equality while unequal texts may still collide.
TEST_P(WindowsSamePath, IgnoresCaseAsTheFileSystemDoesAndHashesAlike) {
    const Path a(GetParam().a), b(GetParam().b);
    EXPECT_EQ(samePath(a, b), GetParam().same);
    EXPECT_EQ(samePath(b, a), GetParam().same);
    EXPECT_EQ(sameText(GetParam().a, GetParam().b), GetParam().same);
    if (GetParam().same) {
        EXPECT_EQ(pathHash(a), pathHash(b));
        EXPECT_EQ(identityHashAppend(kIdentityHashSeed, GetParam().a),
                  identityHashAppend(kIdentityHashSeed, GetParam().b));
    }
}

// Case is folded beyond ASCII (umlauts, Greek sigma), but a trailing separator or an umlaut
// against its base letter still makes a difference, so neither separators nor accents are
// normalized.
INSTANTIATE_TEST_SUITE_P(
    Names, WindowsSamePath,
    testing::Values(Pair{"equal", L"C:\\a\\b.txt", L"C:\\a\\b.txt", true},
                    Pair{"ascii_case", L"C:\\Daten\\Brief.TXT", L"c:\\daten\\brief.txt", true},
                    Pair{"umlaut_case", L"C:\\\u00C4rger\\\u00DCber", L"C:\\\u00E4rger\\\u00FCber", true},
                    Pair{"greek_case", L"C:\\\u03A3", L"C:\\\u03C3", true},
                    Pair{"different_letter", L"C:\\a\\b.txt", L"C:\\a\\c.txt", false},
                    Pair{"trailing_separator", L"C:\\a", L"C:\\a\\", false},
                    Pair{"umlaut_is_no_plain_letter", L"C:\\\u00E4", L"C:\\a", false}),
    [](const auto& p) { return std::string(p.param.name); });

struct Pieces {
    const char* name;
    std::wstring first;
    std::wstring second;
};

class IdentityHash : public testing::TestWithParam<Pieces> {};

// Hashing `first` and then `second` onto the running value must equal hashing the whole text, so a
// path's hash can be built up piece by piece along its folders.
TEST_P(IdentityHash, InPiecesEqualsWholeAndIgnoresCase) {
    const std::wstring whole = GetParam().first + GetParam().second;
    const std::uint64_t pieces =
        identityHashAppend(identityHashAppend(kIdentityHashSeed, GetParam().first), GetParam().second);
    EXPECT_EQ(pieces, identityHashAppend(kIdentityHashSeed, whole));
    // The whole text in the other case hashes alike.
    std::wstring other = whole;
    // Only the three letters used in the cases are uppercased: a to A, lowercase umlaut to
    // uppercase, small sigma to capital; every other character stays, so the result is the whole
    // text with different case.
    for (wchar_t& c : other) {
        if (c == L'a' || c == L'\u00E4' || c == L'\u03C3')
            c = c == L'a' ? L'A' : c == L'\u00E4' ? L'\u00C4' : L'\u03A3';
    }
    EXPECT_EQ(identityHashAppend(kIdentityHashSeed, other), pieces);
    // An added character must change the hash, at least for these inputs.
    EXPECT_NE(identityHashAppend(kIdentityHashSeed, whole + L"x"), pieces);
}

// "greek_after_a_root" cuts right after the root's backslash, and "share" uses a server and share
// path as its first piece.
INSTANTIATE_TEST_SUITE_P(Texts, IdentityHash,
                         testing::Values(Pieces{"ascii", L"C:\\a", L"\\b"},
                                         Pieces{"umlaut_in_the_second", L"C:\\a", L"\\\u00E4rger"},
                                         Pieces{"umlaut_in_the_first", L"C:\\\u00E4", L"\\a"},
                                         Pieces{"greek_after_a_root", L"C:\\", L"\u03C3"},
                                         Pieces{"share", L"\\\\server\\share", L"\\a"}),
                         [](const auto& p) { return std::string(p.param.name); });

// `anchor` takes a root text and `child` adds one name. sameEntry compares folder and name without
// regard to case, however the folder was built, while entryPath keeps each piece as it was given
// ("c:\" and "DATEN") and adds no second backslash after the drive root.
TEST(WindowsFolderTable, AnEntryIsTheSameWhicheverWayItsFolderWasNamed) {
    FolderTable folders;
    // "C:\Daten\x" as a dropped folder's entry and as found by a scan from the drive's root.
    const FolderId dropped = folders.anchor(L"C:\\Daten");
    const FolderId scanned = folders.child(folders.anchor(L"c:\\"), L"DATEN");
    EXPECT_TRUE(folders.sameEntry(dropped, L"\u00C4rger.txt", scanned, L"\u00E4RGER.TXT"));
    EXPECT_FALSE(folders.sameEntry(dropped, L"a.txt", scanned, L"b.txt"));
    EXPECT_EQ(folders.entryPath(scanned, L"x"), L"c:\\DATEN\\x");
    const FolderId share = folders.child(folders.anchor(L"\\\\server\\share"), L"dir");
    EXPECT_EQ(folders.entryPath(share, L"x"), L"\\\\server\\share\\dir\\x");
    EXPECT_TRUE(folders.sameEntry(share, L"x", folders.anchor(L"\\\\SERVER\\share\\DIR"), L"X"));
}

// ---- Splitting and joining -------------------------------------------------------------

struct Split {
    const char* name;
    std::wstring path;
    std::optional<std::pair<std::wstring, std::wstring>> expected;
};

class WindowsSplit : public testing::TestWithParam<Split> {};

// A nullopt is expected wherever no folder can be opened to hold the name: drive, share and
// long-form roots, a server alone, a bare name, a drive-relative name, and ".." that climbs to a
// root.
TEST_P(WindowsSplit, GivesTheFolderThatCanBeOpenedAndTheLastName) {
    const auto split = splitLastName(Path(GetParam().path));
    ASSERT_EQ(split.has_value(), GetParam().expected.has_value());
    if (!split)
        return;
    EXPECT_EQ(split->first, GetParam().expected->first);
    EXPECT_EQ(split->second, GetParam().expected->second);
}

using Parts = std::pair<std::wstring, std::wstring>;

// Trailing and doubled separators are dropped, forward slashes kept as written, and "." and ".."
// resolved by text: "C:\a\b\.." names "a" in "C:\", while "C:\a\.." is the root itself. The
// long-form prefix stays in the folder part, and "\a" gives "\" as its folder.
INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsSplit,
    testing::Values(Split{"in_a_folder", L"C:\\a\\b.txt", Parts{L"C:\\a", L"b.txt"}},
                    Split{"in_a_drive_root", L"C:\\a", Parts{L"C:\\", L"a"}},
                    Split{"trailing_separators", L"C:\\a\\b\\\\", Parts{L"C:\\a", L"b"}},
                    Split{"doubled_separator", L"C:\\a\\\\b", Parts{L"C:\\a", L"b"}},
                    Split{"forward_slashes", L"C:/a/b", Parts{L"C:/a", L"b"}},
                    Split{"drive_root", L"C:\\", std::nullopt}, Split{"drive_alone", L"C:", std::nullopt},
                    Split{"drive_relative_name", L"C:a", std::nullopt},
                    Split{"in_a_share_root", L"\\\\server\\share\\dir", Parts{L"\\\\server\\share", L"dir"}},
                    Split{"in_a_share", L"\\\\server\\share\\dir\\f.txt",
                          Parts{L"\\\\server\\share\\dir", L"f.txt"}},
                    Split{"share_root", L"\\\\server\\share", std::nullopt},
                    Split{"share_root_with_separator", L"\\\\server\\share\\", std::nullopt},
                    Split{"server_alone", L"\\\\server", std::nullopt},
                    Split{"long_form", L"\\\\?\\C:\\a\\b", Parts{L"\\\\?\\C:\\a", L"b"}},
                    Split{"long_form_in_the_root", L"\\\\?\\C:\\a", Parts{L"\\\\?\\C:\\", L"a"}},
                    Split{"long_form_root", L"\\\\?\\C:\\", std::nullopt},
                    Split{"long_form_share", L"\\\\?\\UNC\\server\\share\\dir",
                          Parts{L"\\\\?\\UNC\\server\\share", L"dir"}},
                    Split{"long_form_share_root", L"\\\\?\\UNC\\server\\share", std::nullopt},
                    Split{"root_of_the_current_drive", L"\\a", Parts{L"\\", L"a"}},
                    Split{"relative", L"a\\b", Parts{L"a", L"b"}}, Split{"bare_name", L"a.txt", std::nullopt},
                    Split{"dot_dot_names_its_folder", L"C:\\a\\b\\..", Parts{L"C:\\", L"a"}},
                    Split{"dot_dot_up_to_the_root", L"C:\\a\\..", std::nullopt},
                    Split{"dot_names_its_folder", L"C:\\a\\b\\.", Parts{L"C:\\a", L"b"}}),
    [](const auto& p) { return std::string(p.param.name); });

// A backslash is added only when the folder does not already end in a separator: "C:\" + "b" gives
// "C:\b", and "C:/a/" + "b" gives "C:/a/b" with the slash kept.
TEST(WindowsJoinName, PutsOneBackslashBetween) {
    EXPECT_EQ(joinName(L"C:\\a", L"b"), L"C:\\a\\b");
    EXPECT_EQ(joinName(L"C:\\", L"b"), L"C:\\b");
    EXPECT_EQ(joinName(L"\\\\server\\share", L"b"), L"\\\\server\\share\\b");
    EXPECT_EQ(joinName(L"C:/a/", L"b"), L"C:/a/b");
    // What splitLastName takes apart, joinName puts together again.
    for (const std::wstring path : {L"C:\\a\\b", L"C:\\a", L"\\\\server\\share\\dir", L"\\\\?\\C:\\a"}) {
        const auto split = splitLastName(Path(path));
        ASSERT_TRUE(split.has_value());
        EXPECT_EQ(joinName(split->first, split->second), path);
    }
}

// ---- Display text ------------------------------------------------------------------------

TEST(WindowsDisplayText, IsUtf8WithReplacementForALoneSurrogate) {
    // A character outside the Basic Multilingual Plane, stored as a surrogate pair in the wide
    // string, becomes one four-byte UTF-8 sequence. A lone high or low surrogate, whether at the
    // end or before another character, becomes the three-byte replacement character, both for a
    // Path and for a NameView.
    EXPECT_EQ(displayText(Path(L"C:\\\u00C4rger \u20AC")), "C:\\\xC3\x84rger \xE2\x82\xAC");
    EXPECT_EQ(displayText(Path(L"a\U0001F600")), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(displayText(Path(std::wstring(L"a\xD800z"))), "a\xEF\xBF\xBDz");
    EXPECT_EQ(displayText(NameView(L"a\xDC00")), "a\xEF\xBF\xBD");
    EXPECT_EQ(displayText(NameView(L"\u00C4rger")), "\xC3\x84rger");
}

// ---- File URIs -----------------------------------------------------------------------

struct FileUri {
    const char* name;
    std::string uri;
    std::optional<std::wstring> path;  // nullopt: no file this system opens by name
};

class WindowsFileUri : public testing::TestWithParam<FileUri> {};

TEST_P(WindowsFileUri, NamesALocalPathOrAShare) {
    const auto path = localPathFromFileUri(GetParam().uri);
    ASSERT_EQ(path.has_value(), GetParam().path.has_value());
    if (path) {
        EXPECT_EQ(path->native(), *GetParam().path);
    }
}

// Unlike on POSIX, slashes become backslashes, a drive path loses its leading slash, and any host
// except exactly "localhost" in any case becomes a UNC share. Escapes must decode as UTF-8,
// because the native form is UTF-16, so "%FF" is refused here; an escaped NUL and an escaped
// backslash in the host are refused as well.
INSTANTIATE_TEST_SUITE_P(
    Uris, WindowsFileUri,
    testing::Values(FileUri{"drive", "file:///C:/Daten/Brief.txt", L"C:\\Daten\\Brief.txt"},
                    FileUri{"localhost", "file://localhost/C:/x", L"C:\\x"},
                    FileUri{"localhost_any_case", "file://LocalHost/C:/x", L"C:\\x"},
                    FileUri{"share", "file://server/share/x", L"\\\\server\\share\\x"},
                    // Only "localhost" itself names this machine; a longer name is a server's.
                    FileUri{"localhost_prefix", "file://localhost.example.org/share/x",
                            L"\\\\localhost.example.org\\share\\x"},
                    FileUri{"localhost_longer", "file://localhostx/share/x", L"\\\\localhostx\\share\\x"},
                    FileUri{"utf8", "file:///C:/%C3%BCber", L"C:\\\u00FCber"},
                    FileUri{"not_utf8", "file:///C:/%FF", std::nullopt},
                    FileUri{"nul", "file:///C:/a%00b", std::nullopt},
                    FileUri{"host_with_separator", "file://server%5Cshare/x", std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tolvane::platform
