// Dropped URI lists turned into native POSIX paths, byte for byte.
#include "platform/uri_list.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tolvane::platform {
namespace {

// One row of a table below; `name` becomes the gtest case name through the lambda closing each
// instantiation, so it must be unique and made only of letters, digits and underscores.
struct UriCase {
    const char* name;
    std::string uri;
    std::optional<std::string> path;  // native bytes, nullopt: not a local file
};

class FileUris : public ::testing::TestWithParam<UriCase> {};

// Presence is compared with ASSERT first, so a wrong nullopt stops the case before
// `*GetParam().path` is read; the bytes are then compared exactly, so any recoding of the decoded
// escapes would fail.
TEST_P(FileUris, DecodeToTheExactBytes) {
    const auto path = localPathFromFileUri(GetParam().uri);
    ASSERT_EQ(path.has_value(), GetParam().path.has_value());
    if (path) {
        EXPECT_EQ(path->native(), *GetParam().path);
    }
}

// Escapes decode to raw bytes whether or not they form UTF-8, with hex digits in either case, and
// decoding runs once ("100%25" gives "100%", not a second escape). The host must be empty or
// exactly localhost in any case, even written with escapes; a longer name, another server or an
// escaped slash in the host gives nullopt. The umlaut path is split into two literals because "b"
// and "e" are hex digits and would otherwise join the preceding \x escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileUris,
    ::testing::Values(UriCase{"Plain", "file:///home/anna/Brief.txt", "/home/anna/Brief.txt"},
                      UriCase{"Blank", "file:///tmp/a%20b", "/tmp/a b"},
                      UriCase{"Utf8Umlaut", "file:///tmp/%C3%BCber.txt",
                              "/tmp/\xc3\xbc"
                              "ber.txt"},
                      UriCase{"NotUtf8", "file:///tmp/%FF.txt", "/tmp/\xff.txt"},
                      UriCase{"LowerHex", "file:///tmp/%ff", "/tmp/\xff"},
                      UriCase{"Localhost", "file://localhost/etc/x", "/etc/x"},
                      UriCase{"LocalhostAnyCase", "file://LocalHost/etc/x", "/etc/x"},
                      UriCase{"LocalhostEncoded", "file://%6Cocalhost/etc/x", "/etc/x"},
                      UriCase{"LocalhostPrefixOnly", "file://localhost.example.org/x", std::nullopt},
                      UriCase{"HostWithSlash", "file://localhost%2Fx/y", std::nullopt},
                      UriCase{"UpperScheme", "FILE:///x", "/x"},
                      UriCase{"PercentItself", "file:///tmp/100%25", "/tmp/100%"},
                      UriCase{"QuestionMarkEscaped", "file:///tmp/was%3F", "/tmp/was?"},
                      UriCase{"OtherHost", "file://server/share/x", std::nullopt},
                      UriCase{"Web", "https://example.org/x", std::nullopt},
                      UriCase{"BrokenEscape", "file:///tmp/%G0", std::nullopt},
                      UriCase{"CutEscape", "file:///tmp/%F", std::nullopt},
                      UriCase{"NulByte", "file:///tmp/a%00b", std::nullopt},
                      UriCase{"NoPath", "file://", std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The list mixes a comment line, a foreign URI, CRLF line ends, an empty line and an unterminated
// last line; "/b" coming before "/a" in the result shows input order is kept rather than sorted.
TEST(UriList, KeepsOrderSkipsCommentsAndForeignUris) {
    const std::string list =
        "# aus dem Dateimanager\r\n"
        "file:///b/zwei\r\n"
        "https://example.org/\r\n"
        "file:///a/eins\r\n"
        "\r\n"
        "file:///c/drei";  // the last line may lack its line end
    const std::vector<Path> paths = localPathsFromUriList(list);
    ASSERT_EQ(paths.size(), 3U);
    EXPECT_EQ(paths[0].native(), "/b/zwei");
    EXPECT_EQ(paths[1].native(), "/a/eins");
    EXPECT_EQ(paths[2].native(), "/c/drei");
}

// An empty list and one holding only foreign URIs both give an empty vector rather than an error.
TEST(UriList, EmptyOrForeignOnlyGivesNoPaths) {
    EXPECT_TRUE(localPathsFromUriList("").empty());
    EXPECT_TRUE(localPathsFromUriList("https://example.org/\n").empty());
}

// `paths` tells apart text that is not in this format (nullopt) from a proper list with no local
// files (an empty vector).
struct CopiedCase {
    const char* name;
    std::string text;
    std::optional<std::vector<std::string>> paths;  // nullopt: not a list of copied files
};

class CopiedFiles : public ::testing::TestWithParam<CopiedCase> {};

TEST_P(CopiedFiles, GiveTheFilesInOrder) {
    const auto paths = localPathsFromCopiedFiles(GetParam().text);
    ASSERT_EQ(paths.has_value(), GetParam().paths.has_value());
    // Only a present result has paths to compare; the ASSERT above has already checked that
    // presence matches.
    if (!paths)
        return;
    std::vector<std::string> natives;
    for (const Path& path : *paths)
        natives.push_back(path.native());
    EXPECT_EQ(natives, *GetParam().paths);
}

// The first line must be the verb "copy" or "cut" standing alone, followed by one URI per line
// with LF or CRLF ends; non-local URIs are dropped, so "NothingLocal" keeps a present but empty
// list. A missing, different or not-alone verb, or empty text, gives nullopt. The escaped byte in
// "Copy" survives as a raw byte, as in FileUris.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopiedFiles,
    ::testing::Values(CopiedCase{"Copy", "copy\nfile:///a/eins\nfile:///b/%FF", {{"/a/eins", "/b/\xff"}}},
                      CopiedCase{"Cut", "cut\nfile:///a/eins\n", {{"/a/eins"}}},
                      CopiedCase{"CrLf", "copy\r\nfile:///a/eins\r\n", {{"/a/eins"}}},
                      CopiedCase{"NothingLocal", "copy\nsftp://server/x", {{}}},
                      CopiedCase{"NoVerb", "file:///a/eins\n", std::nullopt},
                      CopiedCase{"OtherVerb", "move\nfile:///a/eins", std::nullopt},
                      CopiedCase{"VerbNotAlone", "copy file:///a/eins", std::nullopt},
                      CopiedCase{"Empty", "", std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace tolvane::platform
