/*
 * Checks Path's display and comparison helpers. displayText must turn arbitrary path bytes into
 * valid UTF-8, keeping well-formed sequences and putting U+FFFD where bytes cannot be decoded.
 * samePath and pathHash compare the raw bytes, with no normalisation of case, repeated slashes or
 * trailing slashes.
 */
#include <gtest/gtest.h>
#include <string>

#include "platform/path.h"

namespace tolvane::platform {
namespace {

struct Text {
    const char* name;
    std::string bytes;
    std::string expected;
};

class DisplayText : public testing::TestWithParam<Text> {};

TEST_P(DisplayText, IsValidUtf8WithReplacementForBadBytes) {
    EXPECT_EQ(displayText(Path(GetParam().bytes)), GetParam().expected);
}

// The three UTF-8 bytes of U+FFFD, the replacement character.
#define FFFD "\xEF\xBF\xBD"

// A multi-byte sequence cut short becomes one replacement. Overlong forms, surrogates, values
// above U+10FFFF and lead bytes F5 and up become one replacement per byte. Literals are split
// after a \x escape, because the escape would otherwise swallow a following hex letter such as A.
INSTANTIATE_TEST_SUITE_P(Bytes, DisplayText,
                         testing::Values(Text{"ascii", "/tmp/a b.txt", "/tmp/a b.txt"},
                                         Text{"umlauts", "/home/j\xC3\xBCrgen/\xC3\x84rger",
                                              "/home/j\xC3\xBCrgen/\xC3\x84rger"},
                                         Text{"three_and_four_byte", "\xE2\x82\xAC\xF0\x9F\x98\x80",
                                              "\xE2\x82\xAC\xF0\x9F\x98\x80"},
                                         Text{"latin1_name", "/d/\xFF.txt", "/d/" FFFD ".txt"},
                                         Text{"lone_continuation", "a\x80z", "a" FFFD "z"},
                                         Text{"overlong_slash", "\xC0\xAF", FFFD FFFD},
                                         Text{"overlong_three_byte", "\xE0\x80\xAF", FFFD FFFD FFFD},
                                         Text{"surrogate", "\xED\xA0\x80", FFFD FFFD FFFD},
                                         Text{"above_10ffff", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
                                         Text{"cut_at_end", "ab\xE2\x82", "ab" FFFD},
                                         Text{"cut_before_ascii",
                                              "\xE2\x82"
                                              "A",
                                              FFFD "A"},
                                         Text{"cut_four_byte",
                                              "\xF0\x9F\x98"
                                              "!",
                                              FFFD "!"},
                                         Text{"f5_and_up", "\xF5\xF8\xFE", FFFD FFFD FFFD}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SamePath, IsByteExact) {
    EXPECT_TRUE(samePath(Path("/a/b.txt"), Path("/a/b.txt")));
    EXPECT_FALSE(samePath(Path("/a/b.txt"), Path("/a/B.txt")));
    EXPECT_FALSE(samePath(Path("/a//b.txt"), Path("/a/b.txt")));  // std::filesystem would call these equal
    EXPECT_FALSE(samePath(Path("/a/b"), Path("/a/b/")));
    EXPECT_TRUE(samePath(Path("/d/\xFF.txt"), Path("/d/\xFF.txt")));
    EXPECT_FALSE(samePath(Path("/d/\xFF.txt"), Path("/d/\xFE.txt")));  // both show as U+FFFD
}

TEST(PathHash, AgreesWithSamePath) {
    // The same bytes, built from a char pointer and from a std::string, must hash alike.
    EXPECT_EQ(pathHash(Path("/d/\xFF.txt")), pathHash(Path(std::string("/d/\xFF.txt"))));
    EXPECT_NE(pathHash(Path("/d/\xFF.txt")), pathHash(Path("/d/\xFE.txt")));
    // Paths that samePath tells apart get different hashes in these cases.
    EXPECT_NE(pathHash(Path("/a//b")), pathHash(Path("/a/b")));
}

}  // namespace
}  // namespace tolvane::platform
