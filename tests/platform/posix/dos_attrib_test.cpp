#include "platform/posix/dos_attrib.h"

#include <gtest/gtest.h>
#include <string>

namespace tolvane::platform::posix {
namespace {

std::string fromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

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

TEST_P(DosAttribFixtures, ParsesAttributesAndCreateTime) {
    const auto info = parseDosAttrib(fromHex(GetParam().hex));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->attributes, GetParam().attributes);
    EXPECT_EQ(info->createTime, GetParam().createTime);
}

INSTANTIATE_TEST_SUITE_P(OnDisk, DosAttribFixtures, testing::ValuesIn(kFixtures),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(DosAttrib, V4BlobGivesAttribAndCreateTimeNotItime) {
    // valid_flags ATTRIB|CREATE_TIME|ITIME, attrib 0x21, itime 1, create_time 2.
    const std::string v4 = fromHex(
        "0000040004000000"
        "51000000"
        "21000000"
        "0100000000000000"
        "0200000000000000");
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
    const std::string blob = encodeDosAttribV3(in);
    // Byte for byte the v3 form other readers know (the fixture above).
    EXPECT_EQ(blob,
              fromHex("3078323300000300030000001100000023000000000000000000000000000000000000000000000000"
                      "0000000000d0010000000000000000"));
    EXPECT_EQ(parseDosAttrib(blob), in);
}

TEST(DosAttrib, EncodesEveryWordAndAlignment) {
    // Hex texts of 3 to 10 characters put the header at every alignment.
    for (const AttributeWord word : {0x0u, 0x6u, 0x27u, 0x10u, 0x837u, 0x12345678u}) {
        for (const auto createTime : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>{42}}) {
            const DosAttrib in{word, createTime};
            const std::string blob = encodeDosAttribV3(in);
            EXPECT_EQ(blob.substr(0, blob.find('\0')), [&] {
                char hex[16];
                std::snprintf(hex, sizeof hex, "0x%x", word);
                return std::string(hex);
            }());
            EXPECT_EQ(parseDosAttrib(blob), in) << std::hex << word;
        }
    }
}

struct Malformed {
    const char* name;
    std::string value;
};

class DosAttribMalformed : public testing::TestWithParam<Malformed> {};

TEST_P(DosAttribMalformed, IsReportedAsUnreadable) {
    EXPECT_FALSE(parseDosAttrib(GetParam().value).has_value());
}

const std::string kV5 = fromHex("000005000500000011000000270000006cf97895958add01");
const std::string kV3 = encodeDosAttribV3({0x23, 7});

INSTANTIATE_TEST_SUITE_P(
    Inputs, DosAttribMalformed,
    testing::Values(Malformed{"empty", ""}, Malformed{"nul_only", std::string(1, '\0')},
                    Malformed{"setfattr_byte_0x20", " "}, Malformed{"no_digits", "0x"},
                    Malformed{"garbage_text", "hello"}, Malformed{"bad_hex_digit", "0x2g"},
                    Malformed{"too_many_digits", "0x123456789"}, Malformed{"decimal", "32"},
                    Malformed{"header_cut", kV5.substr(0, 4)},
                    Malformed{"v5_cut", kV5.substr(0, kV5.size() - 1)},
                    Malformed{"v3_cut", kV3.substr(0, kV3.size() - 1)},
                    Malformed{"v3_header_only", kV3.substr(0, 12)},
                    Malformed{"text_then_one_byte", std::string("0x20\0\x03", 6)},
                    Malformed{"version_2", fromHex("0000020002000000") + std::string(64, '\0')},
                    Malformed{"version_6", fromHex("0000060006000000") + std::string(64, '\0')},
                    Malformed{"level_differs", fromHex("0000050003000000") + std::string(64, '\0')}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tolvane::platform::posix
