/*
 * Checks the user.DOSATTRIB value codec. parseDosAttrib reads hex texts and versioned binary blobs
 * into an attribute word and an optional create time, and encodeDosAttribV3 produces the v3 form.
 * editDosAttrib decides how a stored value must change for a new set of changeable flags. Byte
 * strings are written in hex and turned into bytes by fromHex. Fixtures as other tools leave them,
 * malformed values and an exact table of edits pin the behaviour down, and a final property test
 * checks that every edit reads back with the new flags and all other stored details unchanged.
 */
#include "platform/posix/dos_attrib.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvane::platform::posix {
namespace {

// Bytes from hex pairs; spaces only group them for the reader.
std::string fromHex(std::string_view hex) {
    // Spaces are removed first, so a pair may straddle a group. With an odd number of digits the
    // last one is dropped, and a non-hex pair makes std::stoi throw. Example: "ab cd" gives the
    // two bytes 0xab and 0xcd.
    std::string digits;
    for (char c : hex)
        if (c != ' ')
            digits.push_back(c);
    std::string out;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// One value as found on disk and what parsing it must give; createTime is empty where the value
// carries none.
struct Fixture {
    const char* name;
    const char* hex;
    AttributeWord attributes;
    std::optional<std::uint64_t> createTime;
};

// The values as Samba, Wine and older tools leave them on disk.
const Fixture kFixtures[] = {
    {"wine_text_no_nul", "307836", 0x6, std::nullopt},
    {"text_with_nul", "3078323700", 0x27, std::nullopt},
    {"samba_v5_file_rhsa", "000005000500000011000000270000006cf97895958add01", 0x27, 0x01dd8a959578f96cULL},
    {"samba_v5_file_hs", "000005000500000011000000060000006cf97895958add01", 0x6, 0x01dd8a959578f96cULL},
    {"samba_v5_folder_h", "00000500050000001100000012000000bf2f7a95958add01", 0x12, 0x01dd8a95957a2fbfULL},
    {"v3_rha_create_time",
     "30783233000003000300000011000000230000000000000000000000000000000000000000000000000000000000d0010000000"
     "0"
     "00000000",
     0x23, 0x01d0000000000000ULL},
    {"v3_hs",
     "3078360003000300010000000600000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0",
     0x6, std::nullopt},
    {"v1_hsa",
     "3078323600000100010000002600000000000000000000000000000000000000000000000000000000000000000000000000000"
     "0",
     0x26, std::nullopt},
};

class DosAttribFixtures : public testing::TestWithParam<Fixture> {};

// Both the word and the create time must match, so a create time that appears where none is
// expected fails too.
TEST_P(DosAttribFixtures, ParsesAttributesAndCreateTime) {
    const auto info = parseDosAttrib(fromHex(GetParam().hex));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->attributes, GetParam().attributes);
    EXPECT_EQ(info->createTime, GetParam().createTime);
}

// Each case is named after its fixture, so fixture names must stay valid gtest names.
INSTANTIATE_TEST_SUITE_P(OnDisk, DosAttribFixtures, testing::ValuesIn(kFixtures),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(DosAttrib, V4BlobGivesAttribAndCreateTimeNotItime) {
    // valid_flags ATTRIB|CREATE_TIME|HEX_ITIME, attrib 0x21, itime 1, create_time 2.
    const std::string v4 = fromHex(
        "0000040004000000"
        "51000000"
        "21000000"
        "0100000000000000"
        "0200000000000000");
    // The distinct values for itime (1) and create_time (2) show which field the parser took.
    const auto info = parseDosAttrib(v4);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->attributes, 0x21u);
    EXPECT_EQ(info->createTime, 2u);
}

TEST(DosAttrib, FlagsNotMarkedValidAreIgnored) {
    // v5 with valid_flags 0: neither attrib nor create_time count.
    const auto info = parseDosAttrib(fromHex("000005000500000000000000270000006cf97895958add01"));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->attributes, 0u);
    EXPECT_FALSE(info->createTime.has_value());
}

TEST(DosAttrib, EncodesV3WithHexTextThatParsesBack) {
    const DosAttrib in{0x23, 0x01d0000000000000ULL};
    // The input equals the expectation of the v3_rha_create_time fixture, so encoding it must give
    // that fixture's bytes.
    const std::string blob = encodeDosAttribV3(in);
    // Byte for byte the v3 form other readers know (the fixture above).
    EXPECT_EQ(blob,
              fromHex("3078323300000300030000001100000023000000000000000000000000000000000000000000000000"
                      "0000000000d0010000000000000000"));
    // Parsing the result back must give the same word and create time.
    EXPECT_EQ(parseDosAttrib(blob), in);
}

TEST(DosAttrib, EncodesEveryWordAndAlignment) {
    // Hex texts of 3 to 10 characters put the header at every alignment.
    for (const AttributeWord word : {0x0u, 0x6u, 0x27u, 0x10u, 0x837u, 0x12345678u}) {
        // Each word is tried without and with a create time.
        for (const auto createTime : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{42}}) {
            const DosAttrib in{word, createTime};
            const std::string blob = encodeDosAttribV3(in);
            // The text before the first NUL must be the word in lowercase hex with a 0x prefix and
            // no leading zeros, as printf's %x gives.
            EXPECT_EQ(blob.substr(0, blob.find('\0')), [&] {
                char hex[16];
                std::snprintf(hex, sizeof hex, "0x%x", word);
                return std::string(hex);
            }());
            // The word is printed in hex on failure, to name the failing case.
            EXPECT_EQ(parseDosAttrib(blob), in) << std::hex << word;
        }
    }
}

// A value that must be refused; it is a std::string so that it can hold NUL bytes and long runs.
struct Malformed {
    const char* name;
    std::string value;
};

class DosAttribMalformed : public testing::TestWithParam<Malformed> {};

// What cannot be read is never replaced, whatever is written.
TEST_P(DosAttribMalformed, IsReportedAsUnreadable) {
    // Reading must give no value at all, not an empty word.
    EXPECT_FALSE(parseDosAttrib(GetParam().value).has_value());
    // Every word from 0 to kChangeable, for files and folders alike, so that no set of flags can
    // make the edit overwrite the value.
    for (AttributeWord flags = 0; flags <= attr::kChangeable; ++flags) {
        for (const bool folder : {false, true}) {
            const auto edit = editDosAttrib(GetParam().value, flags, folder);
            EXPECT_EQ(edit.kind, DosAttribEdit::Kind::Unreadable) << std::hex << flags << ' ' << folder;
            // An unreadable result carries no bytes to write.
            EXPECT_TRUE(edit.value.empty());
        }
    }
}

// These 24 bytes are identical to the samba_v5_file_rhsa fixture; the cut and padded cases below
// are built from them.
const std::string kV5 = fromHex("000005000500000011000000270000006cf97895958add01");
// A v3 blob with create time 7, made by the encoder itself.
const std::string kV3 = encodeDosAttribV3({0x23, 7});

// A v5 blob of `size` bytes: Samba's own fields, then filler.
std::string v5WithTrailing(std::size_t size) {
    // size must be at least kV5.size() (24), or the unsigned subtraction wraps; e.g.
    // v5WithTrailing(257) appends 233 bytes of 0xab.
    return kV5 + std::string(size - kV5.size(), '\xab');
}

// A 256-byte blob is accepted further down, so over_samba_buffer at 257 bytes is one byte past the
// limit. zeros_64k is "0x" plus 65534 zeros, 65536 bytes in all.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DosAttribMalformed,
    testing::Values(
        Malformed{"empty", ""}, Malformed{"nul_only", std::string(1, '\0')},
        Malformed{"setfattr_byte_0x20", " "}, Malformed{"no_digits", "0x"},
        Malformed{"garbage_text", "hello"}, Malformed{"bad_hex_digit", "0x2g"},
        Malformed{"too_many_digits", "0x123456789"}, Malformed{"decimal", "32"},
        Malformed{"over_32_bits_after_zeros", "0x0000100000000"}, Malformed{"text_then_space", "0x20 "},
        Malformed{"sign", "-0x1"}, Malformed{"header_cut", kV5.substr(0, 4)},
        Malformed{"v5_cut", kV5.substr(0, kV5.size() - 1)},
        Malformed{"v3_cut", kV3.substr(0, kV3.size() - 1)}, Malformed{"v3_header_only", kV3.substr(0, 12)},
        Malformed{"text_then_one_byte", std::string("0x20\0\x03", 6)},
        Malformed{"version_2", fromHex("0000020002000000") + std::string(64, '\0')},
        Malformed{"version_6", fromHex("0000060006000000") + std::string(64, '\0')},
        Malformed{"level_differs", fromHex("0000050003000000") + std::string(64, '\0')},
        Malformed{"binary_garbage", fromHex("ff00ff00ff00ff00ff00")},
        Malformed{"over_samba_buffer", v5WithTrailing(257)},
        Malformed{"zeros_64k", "0x" + std::string(65534, '0')}, Malformed{"blob_64k", v5WithTrailing(65536)}),
    [](const auto& p) { return std::string(p.param.name); });

// Every prefix of a blob that ends inside its header or fields is unreadable
// (and read without touching a byte past it: the sanitizer pass watches).
TEST(DosAttrib, TruncatedBlobsAreUnreadable) {
    for (const Fixture& fixture : kFixtures) {
        const std::string blob = fromHex(fixture.hex);
        const std::size_t nul = blob.find('\0');
        // A fixture whose only NUL ends the value has nothing past its text to cut. For example,
        // text_with_nul is five bytes with its NUL at index 4, and 4 + 1 >= 5.
        if (nul + 1 >= blob.size())
            continue;  // a hex text, not a blob
        // Cut just past the NUL and on: the text with its NUL alone is the hex form.
        for (std::size_t size = nul + 2; size < blob.size(); ++size) {
            const std::string cut = blob.substr(0, size);
            // Both the parser and the editor must refuse each cut; on failure the fixture and the
            // size are reported.
            EXPECT_FALSE(parseDosAttrib(cut).has_value()) << fixture.name << ' ' << size;
            EXPECT_EQ(editDosAttrib(cut, attr::kHidden, false).kind, DosAttribEdit::Kind::Unreadable)
                << fixture.name << ' ' << size;
        }
    }
}

TEST(DosAttrib, ReadsLeadingZerosAndValuesUpToSambasLimit) {
    // Samba's sscanf and Wine's strtol read this as 0x26 too.
    EXPECT_EQ(parseDosAttrib("0x000000026"), (DosAttrib{0x26, std::nullopt}));
    EXPECT_EQ(parseDosAttrib("0xffffffff"), (DosAttrib{0xffffffff, std::nullopt}));
    // 256 bytes is the longest value accepted; the 257-byte over_samba_buffer case is refused.
    const auto longest = parseDosAttrib(v5WithTrailing(256));
    ASSERT_TRUE(longest.has_value());
    EXPECT_EQ(longest->attributes, 0x27u);
}

// ---- Writing flags into a stored value ----

// Runs while the case table below is built, before any test: a wrong name throws.
std::string fixtureBytes(std::string_view name) {
    // A linear search by name, in which the first fixture with that name wins.
    for (const Fixture& fixture : kFixtures)
        if (name == fixture.name)
            return fromHex(fixture.hex);
    throw std::logic_error("no fixture " + std::string(name));
}

using Kind = DosAttribEdit::Kind;

// An expected Write whose bytes are given in hex.
DosAttribEdit write(std::string_view hex) {
    return {Kind::Write, fromHex(hex)};
}
// Expected results that carry no bytes.
const DosAttribEdit kUnchanged{Kind::Unchanged, {}};
const DosAttribEdit kRemove{Kind::Remove, {}};

// Recognisable field values for the made blobs.
#define HEX_EA_SIZE "40000000"
#define HEX_SIZE "0500000000000000"
#define HEX_ALLOC "0010000000000000"
#define HEX_ITIME "1112131415161718"
#define HEX_CTIME "2122232425262728"
#define HEX_CHTIME "0102030405060708"
#define HEX_Z4 "00000000"
#define HEX_Z8 "0000000000000000"
// The same eight bytes that end the samba_v5_file_rhsa and samba_v5_file_hs fixtures.
#define HEX_V5_CTIME "6cf97895958add01"

// v1 with a text of 3 characters, its fields, and `trailing` bytes of 0xab.
std::string v1WithTrailing(std::size_t trailing) {
    // The fixed part is 48 bytes, so v1WithTrailing(208) is exactly 256 bytes and
    // v1WithTrailing(204) is 252.
    return fromHex("30783600 0100 0100 06000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8) +
           std::string(trailing, '\xab');
}

// One call to editDosAttrib: the stored value (an empty optional means no xattr), the new flags,
// whether the entry is a folder, and the exact result expected.
struct EditCase {
    const char* name;
    std::optional<std::string> stored;
    AttributeWord flags;
    bool folder;
    DosAttribEdit expected;
};

// The last two cases pair up on size. The 256-byte v1 value would grow past the limit with a
// longer text, so its text is left out and the write stays at 256 bytes. The 252-byte value gets
// the longer text and grows by four bytes to 256.
const EditCase kEdits[] = {
    // Nothing stored: a fresh v3 blob, folders with their bit.
    {"absent_nothing_to_set", std::nullopt, 0, false, kUnchanged},
    {"absent_file", std::nullopt, 0x21, false,
     write("3078323100 00 0300 0300 0000 01000000 21000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8)},
    {"absent_folder", std::nullopt, 0x2, true,
     write("3078313200 00 0300 0300 0000 01000000 12000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8)},
    {"absent_folder_nothing_to_set", std::nullopt, 0, true, kUnchanged},

    // Hex texts become v3; bits other than the four are kept.
    {"wine_text_add_archive", fromHex("307836"), 0x26, false,
     write("3078323600 00 0300 0300 0000 01000000 26000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8)},
    {"wine_text_same", fromHex("307836"), 0x6, false, kUnchanged},
    {"wine_text_other_bits_ignored", fromHex("307836"), 0x6 | attr::kDirectory | attr::kCompressed, false,
     kUnchanged},
    {"text_with_nul_cleared", fromHex("3078323700"), 0, false, kRemove},
    {"text_folder_bit_left", "0x16", 0, true, kRemove},
    {"text_normal_bit_kept", "0x86", 0, false,
     write("3078383000 00 0300 0300 0000 01000000 80000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8)},
    {"text_leading_zeros", "0x000000026", 0x27, false,
     write("3078323700 00 0300 0300 0000 01000000 27000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8)},

    // v1 becomes v3; its non-zero fields count as valid.
    {"v1_cleared", fixtureBytes("v1_hsa"), 0, false, kRemove},
    {"v1_add_read_only", fixtureBytes("v1_hsa"), 0x27, false,
     write("3078323700 00 0300 0300 0000 01000000 27000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8)},
    {"v1_times_kept",
     fromHex("3078323600 00 0100 0100 0000 26000000" HEX_Z4 HEX_SIZE HEX_ALLOC HEX_CTIME HEX_CHTIME), 0x27,
     false,
     write("3078323700 00 0300 0300 0000 3d000000 27000000" HEX_Z4 HEX_SIZE HEX_ALLOC HEX_CTIME HEX_CHTIME)},
    {"v1_times_kept_when_cleared",
     fromHex("3078323600 00 0100 0100 0000 26000000" HEX_EA_SIZE HEX_Z8 HEX_Z8 HEX_CTIME HEX_CHTIME), 0,
     false, write("30783000 0300 0300 33000000 00000000" HEX_EA_SIZE HEX_Z8 HEX_Z8 HEX_CTIME HEX_CHTIME)},
    {"v1_trailing_kept_as_v1", v1WithTrailing(1), 0x2, false,
     write("30783200 0100 0100 02000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8 "ab")},

    // v3 keeps every field and valid flag.
    {"v3_every_field",
     fromHex("3078323000 00 0300 0300 0000 3f000000 20000000" HEX_EA_SIZE HEX_SIZE HEX_ALLOC HEX_CTIME
                 HEX_CHTIME),
     0x22, false,
     write("3078323200 00 0300 0300 0000 3f000000 22000000" HEX_EA_SIZE HEX_SIZE HEX_ALLOC HEX_CTIME
               HEX_CHTIME)},
    {"v3_every_field_cleared",
     fromHex("3078323000 00 0300 0300 0000 3f000000 20000000" HEX_EA_SIZE HEX_SIZE HEX_ALLOC HEX_CTIME
                 HEX_CHTIME),
     0, false,
     write("30783000 0300 0300 3f000000 00000000" HEX_EA_SIZE HEX_SIZE HEX_ALLOC HEX_CTIME HEX_CHTIME)},
    {"v3_hs_cleared", fixtureBytes("v3_hs"), 0, false, kRemove},
    {"v3_create_time_cleared", fixtureBytes("v3_rha_create_time"), 0, false,
     write("30783000 0300 0300 11000000 00000000" HEX_Z4 HEX_Z8 HEX_Z8 "000000000000d001" HEX_Z8)},
    {"v3_invalid_field_bytes_kept",
     fromHex("30783200 0300 0300 01000000 02000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_CTIME HEX_Z8), 0, false,
     write("30783000 0300 0300 01000000 00000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_CTIME HEX_Z8)},
    {"v3_trailing_text_grows",
     fromHex("30783600 0300 0300 01000000 06000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8 "abcd"), 0x26, false,
     write("3078323600 00 0300 0300 0000 01000000 26000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8 "abcd")},
    {"v3_trailing_cleared_in_place",
     fromHex("30783600 0300 0300 01000000 06000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8 "abcd"), 0, false,
     write("30783000 0300 0300 01000000 00000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8 "abcd")},
    {"v3_empty_text_filled",
     fromHex("0000 0300 0300 0000 00000000 00000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8 "ab"), 0x2, false,
     write("30783200 0300 0300 01000000 02000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8 "ab")},
    {"v3_unknown_valid_flag",
     fromHex("3078323000 00 0300 0300 0000 41000000 20000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8), 0x21,
     false, write("3078323100 00 0300 0300 0000 41000000 21000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8)},

    // v4 keeps its version and every byte but the word.
    {"v4_itime_kept", fromHex("0000 0400 0400 0000 51000000 21000000" HEX_ITIME HEX_CTIME), 0x23, false,
     write("0000 0400 0400 0000 51000000 23000000" HEX_ITIME HEX_CTIME)},
    {"v4_itime_kept_when_cleared", fromHex("0000 0400 0400 0000 51000000 21000000" HEX_ITIME HEX_CTIME), 0,
     false, write("0000 0400 0400 0000 51000000 00000000" HEX_ITIME HEX_CTIME)},
    {"v4_itime_not_valid_kept", fromHex("0000 0400 0400 0000 01000000 02000000" HEX_ITIME HEX_Z8), 0, false,
     write("0000 0400 0400 0000 01000000 00000000" HEX_ITIME HEX_Z8)},
    {"v4_word_not_valid", fromHex("0000 0400 0400 0000 50000000 27000000" HEX_ITIME HEX_CTIME), 0x1, false,
     write("0000 0400 0400 0000 51000000 01000000" HEX_ITIME HEX_CTIME)},
    {"v4_word_not_valid_nothing_to_set", fromHex("0000 0400 0400 0000 50000000 27000000" HEX_ITIME HEX_CTIME),
     0, false, kUnchanged},
    {"v4_filled_text_kept_true",
     fromHex("3078323100 00 0400 0400 0000 51000000 21000000" HEX_ITIME HEX_CTIME), 0x1, false,
     write("30783100 0400 0400 51000000 01000000" HEX_ITIME HEX_CTIME)},

    // v5: into v3 when v3 holds it all, else kept byte for byte.
    {"v5_into_v3", fixtureBytes("samba_v5_file_hs"), 0x27, false,
     write("3078323700 00 0300 0300 0000 11000000 27000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_V5_CTIME HEX_Z8)},
    {"v5_same", fixtureBytes("samba_v5_file_rhsa"), 0x27, false, kUnchanged},
    {"v5_folder_cleared", fixtureBytes("samba_v5_folder_h"), 0, true,
     write("3078313000 00 0300 0300 0000 11000000 10000000" HEX_Z4 HEX_Z8 HEX_Z8 "bf2f7a95958add01" HEX_Z8)},
    {"v5_word_not_valid_file", fromHex("0000 0500 0500 0000 00000000 27000000" HEX_V5_CTIME), 0x2, false,
     write("30783200 0300 0300 01000000 02000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_V5_CTIME HEX_Z8)},
    {"v5_word_not_valid_folder", fromHex("0000 0500 0500 0000 00000000 27000000" HEX_V5_CTIME), 0x2, true,
     write("3078313200 00 0300 0300 0000 01000000 12000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_V5_CTIME HEX_Z8)},
    {"v5_unknown_flag_and_trailing", fromHex("0000 0500 0500 0000 11010000 06000000" HEX_V5_CTIME "deadbeef"),
     0x7, false, write("0000 0500 0500 0000 11010000 07000000" HEX_V5_CTIME "deadbeef")},
    {"v5_trailing_cleared", fromHex("0000 0500 0500 0000 01000000 06000000" HEX_Z8 "00"), 0, false,
     write("0000 0500 0500 0000 01000000 00000000" HEX_Z8 "00")},
    {"v5_valid_flag_without_field", fromHex("0000 0500 0500 0000 03000000 06000000" HEX_V5_CTIME), 0x2, false,
     write("0000 0500 0500 0000 03000000 02000000" HEX_V5_CTIME)},

    // A text that would push the value past Samba's 256 bytes is left out.
    {"text_growth_past_limit",
     v1WithTrailing(208),
     0x26,
     false,
     {Kind::Write,
      fromHex("0000 0100 0100 0000 26000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8) + std::string(208, '\xab')}},
    {"text_growth_within_limit",
     v1WithTrailing(204),
     0x26,
     false,
     {Kind::Write, fromHex("3078323600 00 0100 0100 0000 26000000" HEX_Z4 HEX_Z8 HEX_Z8 HEX_Z8 HEX_Z8) +
                       std::string(204, '\xab')}},
};

// Gives two lowercase hex digits per byte, so failures show readable byte strings. The unsigned
// char cast keeps bytes of 0x80 and above from sign-extending; e.g. 0xab stays "ab".
std::string hexOf(std::string_view bytes) {
    std::string out;
    char pair[4];
    for (const char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
        out += pair;
    }
    return out;
}

class DosAttribEdits : public testing::TestWithParam<EditCase> {};

TEST_P(DosAttribEdits, GivesExactBytes) {
    const EditCase& c = GetParam();
    // The optional string_view points into the case's own string, which lives as long as kEdits.
    const auto stored = c.stored ? std::optional<std::string_view>(*c.stored) : std::nullopt;
    const DosAttribEdit edit = editDosAttrib(stored, c.flags, c.folder);
    EXPECT_EQ(edit.kind, c.expected.kind);
    // Comparing as hex makes gtest print the differing bytes legibly.
    EXPECT_EQ(hexOf(edit.value), hexOf(c.expected.value));
}

INSTANTIATE_TEST_SUITE_P(Stored, DosAttribEdits, testing::ValuesIn(kEdits),
                         [](const auto& p) { return std::string(p.param.name); });

// Every readable value, every flag combination, file and folder: what is
// written reads back with exactly the new flags and everything else as it was,
// and writing it again changes nothing.
TEST(DosAttrib, EveryEditReadsBackAsWritten) {
    // Gathers every fixture and every stored value of the edit table, so all forms used above are
    // covered.
    std::vector<std::string> values;
    for (const Fixture& fixture : kFixtures)
        values.push_back(fromHex(fixture.hex));
    for (const EditCase& c : kEdits)
        if (c.stored)
            values.push_back(*c.stored);

    // The bits outside the changeable flags and the folder bit, which an edit must carry over
    // unchanged.
    constexpr AttributeWord kKept = ~(attr::kChangeable | attr::kDirectory);
    for (const std::string& value : values) {
        const auto before = parseDosAttrib(value);
        ASSERT_TRUE(before.has_value()) << hexOf(value);
        for (AttributeWord flags = 0; flags <= attr::kChangeable; ++flags) {
            // Words in the range that have bits outside kChangeable are skipped, so only pure flag
            // sets are tried.
            if ((flags & ~attr::kChangeable) != 0)
                continue;
            for (const bool folder : {false, true}) {
                SCOPED_TRACE(hexOf(value) + " flags " + std::to_string(flags) +
                             (folder ? " folder" : " file"));
                const DosAttribEdit edit = editDosAttrib(value, flags, folder);
                // Unchanged must come exactly when the stored changeable bits already equal the
                // requested flags.
                const bool same = (before->attributes & attr::kChangeable) == flags;
                EXPECT_EQ(edit.kind == Kind::Unchanged, same);
                ASSERT_NE(edit.kind, Kind::Unreadable);
                // Remove is allowed only when no flag is requested.
                if (edit.kind == Kind::Remove) {
                    EXPECT_EQ(flags, 0u);
                }
                if (edit.kind != Kind::Write)
                    continue;
                // A written value must stay within 256 bytes, the longest value the parser
                // accepts.
                EXPECT_LE(edit.value.size(), 256u);
                const auto after = parseDosAttrib(edit.value);
                ASSERT_TRUE(after.has_value()) << hexOf(edit.value);
                EXPECT_EQ(after->attributes & attr::kChangeable, flags);
                EXPECT_EQ(after->attributes & kKept, before->attributes & kKept);
                // The create time survives every edit, including one that clears all flags.
                EXPECT_EQ(after->createTime, before->createTime);
                // Writing the result again must change nothing, so repeated writes never rewrite
                // the xattr.
                EXPECT_EQ(editDosAttrib(edit.value, flags, folder).kind, Kind::Unchanged);
            }
        }
    }
}

}  // namespace
}  // namespace tolvane::platform::posix
