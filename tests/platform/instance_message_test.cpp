// The message a second start hands to the running window: what goes in comes
// out unchanged, and anything that is not exactly one such message is refused.
#include "platform/instance_message.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tolvane::platform {
namespace {

namespace message = instance_message;

// An absolute path on this system: its root followed by `units`.
Path absolute(const Path::string_type& units) {
    // root_path is "/" on POSIX and the drive root on Windows; `units` is appended directly, with
    // no separator added.
    return Path(std::filesystem::current_path().root_path().native() + units);
}

// Widens an ASCII text to the system's path unit type one unit at a time, so the same literals
// work for char and wchar_t paths.
Path::string_type text(const char* ascii) {
    Path::string_type units;
    for (const char* c = ascii; *c != '\0'; ++c)
        units.push_back(static_cast<Path::value_type>(*c));
    return units;
}

std::vector<Path> samplePaths() {
    Path::string_type odd = text("tmp/");
    // A unit that is no valid UTF-8 on its own, a line break, a blank.
    odd.push_back(static_cast<Path::value_type>(0xff));
    odd.push_back(static_cast<Path::value_type>('\n'));
    odd += text(" b.txt");
    // Holds a duplicate (b/zwei, first and last) and is not sorted, so the round trip must keep
    // both duplicates and order.
    return {absolute(text("b/zwei")), absolute(odd), absolute(text("a/eins")), absolute(text("b/zwei"))};
}

TEST(InstanceMessage, PathsComeBackUnitForUnitAndInOrder) {
    // Also runs the empty list; the announced length must equal the encoded size, and paths are
    // compared by their native units.
    for (const std::vector<Path>& paths : {samplePaths(), std::vector<Path>{}}) {
        const auto encoded = message::encode(paths);
        ASSERT_TRUE(encoded.has_value());
        EXPECT_EQ(message::announcedLength(*encoded), encoded->size());
        const auto decoded = message::decode(*encoded);
        ASSERT_TRUE(decoded.has_value());
        ASSERT_EQ(decoded->size(), paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ((*decoded)[i].native(), paths[i].native()) << i;
    }
}

TEST(InstanceMessage, EncodeRefusesWhatDecodeWouldRefuse) {
    Path::string_type withNul = text("a");
    withNul.push_back(Path::value_type{0});
    withNul += text("b");
    const Path::string_type tooLong(message::kMaxPathBytes, static_cast<Path::value_type>('x'));
    // Each bad path is appended to valid ones: a relative path, an empty path, one with a NUL
    // inside, and one whose root prefix makes it longer than kMaxPathBytes units. A single such
    // path must make the whole encode fail.
    for (const Path& bad : {Path(text("relativ/datei")), Path(), absolute(withNul), absolute(tooLong)}) {
        std::vector<Path> paths = samplePaths();
        paths.push_back(bad);
        EXPECT_FALSE(message::encode(paths).has_value());
    }
}

TEST(InstanceMessage, EncodeKeepsToTheSizeBound) {
    // Paths of 60000 bytes each: the 16 MiB bound falls within a few hundred of them.
    const Path big = absolute(Path::string_type(60000 / sizeof(Path::value_type), 'x'));
    EXPECT_FALSE(message::encode(std::vector<Path>(300, big)).has_value());
    EXPECT_TRUE(message::encode(std::vector<Path>(200, big)).has_value());
}

// Writes `value` as four bytes, least significant first, at offset `at`.
void putU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xffU);
}

struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
};

class DamagedMessages : public ::testing::TestWithParam<Damage> {};

// Each damage is applied to a valid encoding of samplePaths, and decode must then refuse the whole
// message and return no partial list.
TEST_P(DamagedMessages, AreRefusedWhole) {
    std::string bytes = *message::encode(samplePaths());
    GetParam().apply(bytes);
    EXPECT_FALSE(message::decode(bytes).has_value());
}

// Offsets of the header fields that the damages change: the total length at 8, the path count at
// 12, and the first path's byte length at 16, with its units following at 20.
constexpr std::size_t kTotalAt = 8;
constexpr std::size_t kCountAt = 12;
constexpr std::size_t kFirstLengthAt = 16;

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedMessages,
    ::testing::Values(
        Damage{"Empty", [](std::string& b) { b.clear(); }},
        Damage{"HeaderOnly", [](std::string& b) { b.resize(message::kHeaderSize); }},
        Damage{"WrongMagic", [](std::string& b) { b[0] = 'X'; }},
        Damage{"Truncated", [](std::string& b) { b.pop_back(); }},
        Damage{"TrailingByte", [](std::string& b) { b.push_back('x'); }},
        Damage{"TrailingByteAnnounced",
               [](std::string& b) {
                   // The announced total is made to match the grown size, so only the content is
                   // left inconsistent.
                   b.push_back('x');
                   putU32(b, kTotalAt, static_cast<std::uint32_t>(b.size()));
               }},
        Damage{"TotalTooSmall", [](std::string& b) { putU32(b, kTotalAt, 3); }},
        Damage{"CountTooHigh", [](std::string& b) { putU32(b, kCountAt, 5); }},
        Damage{"CountTooLow", [](std::string& b) { putU32(b, kCountAt, 3); }},
        Damage{"CountHuge", [](std::string& b) { putU32(b, kCountAt, 0xffffffffU); }},
        Damage{"PathLengthZero", [](std::string& b) { putU32(b, kFirstLengthAt, 0); }},
        Damage{"PathLengthPastTheEnd", [](std::string& b) { putU32(b, kFirstLengthAt, 0x7fffffffU); }},
        Damage{"PathRelative",
               [](std::string& b) {
                   // Overwrite the first path's units with a relative name of the same length.
                   const std::size_t bytes = b[kFirstLengthAt] & 0xff;
                   // Reads only the length's low byte, which is enough because the first sample
                   // path is short; the first byte of each unit becomes 'r' and its other bytes
                   // zero.
                   for (std::size_t i = 0; i < bytes; ++i)
                       b[kFirstLengthAt + 4 + i] = i % sizeof(Path::value_type) == 0 ? 'r' : '\0';
               }},
        Damage{"NulInPath",
               [](std::string& b) {
                   // Index of the last byte of the first path; zeroing the final unit's bytes
                   // leaves a NUL unit at its end.
                   const std::size_t last = kFirstLengthAt + 4 + (b[kFirstLengthAt] & 0xff) - 1;
                   for (std::size_t i = 0; i < sizeof(Path::value_type); ++i)
                       b[last - i] = '\0';
               }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(InstanceMessage, HeaderAnnouncesOnlyBoundedLengthsOfOurOwnMessages) {
    // Encoding an empty list yields the header alone.
    std::string header = *message::encode({});
    ASSERT_EQ(header.size(), message::kHeaderSize);
    EXPECT_EQ(message::announcedLength(header), message::kHeaderSize);
    // announcedLength needs the full header, refuses a total above kMaxMessageBytes and accepts
    // exactly that bound.
    EXPECT_FALSE(message::announcedLength(header.substr(0, message::kHeaderSize - 1)).has_value());
    putU32(header, kTotalAt, static_cast<std::uint32_t>(message::kMaxMessageBytes + 1));
    EXPECT_FALSE(message::announcedLength(header).has_value());
    putU32(header, kTotalAt, static_cast<std::uint32_t>(message::kMaxMessageBytes));
    EXPECT_EQ(message::announcedLength(header), message::kMaxMessageBytes);
    // Changing the header's byte 7 makes it refused as not being one of these messages.
    header[7] = '2';
    EXPECT_FALSE(message::announcedLength(header).has_value());
}

}  // namespace
}  // namespace tolvane::platform
