// The word an entry gets from the word it has and the four boxes: a table of
// cases, no file system.
#include "changes/apply_plan.h"

#include <array>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace tolvane::changes {
namespace {

namespace attr = platform::attr;
using platform::AttributeWord;
using worklist::BoxState;

constexpr BoxState kOn = BoxState::Checked;
constexpr BoxState kOff = BoxState::Unchecked;
constexpr BoxState kGrey = BoxState::Grey;
constexpr AttributeWord kAllFour = attr::kReadOnly | attr::kArchive | attr::kSystem | attr::kHidden;

struct WordCase {
    const char* name;
    AttributeWord before;
    std::array<BoxState, 4> boxes;  // R, A, S, H
    AttributeWord after;

    friend std::ostream& operator<<(std::ostream& out, const WordCase& c) {
        return out << c.name << ": 0x" << std::hex << c.before << " -> 0x" << c.after;
    }
};

class NewAttributeWord : public testing::TestWithParam<WordCase> {};

TEST_P(NewAttributeWord, FollowsTheBoxesAndKeepsTheRest) {
    EXPECT_EQ(newAttributeWord(GetParam().before, GetParam().boxes), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewAttributeWord,
    testing::Values(
        // Each box reaches its own flag and no other.
        WordCase{"read_only_box", 0, {kOn, kOff, kOff, kOff}, attr::kReadOnly},
        WordCase{"archive_box", 0, {kOff, kOn, kOff, kOff}, attr::kArchive},
        WordCase{"system_box", 0, {kOff, kOff, kOn, kOff}, attr::kSystem},
        WordCase{"hidden_box", 0, {kOff, kOff, kOff, kOn}, attr::kHidden},
        WordCase{"all_ticked", 0, {kOn, kOn, kOn, kOn}, kAllFour},
        WordCase{"all_cleared", kAllFour, {kOff, kOff, kOff, kOff}, 0},
        // Grey keeps what the entry has, set or not.
        WordCase{"all_grey_keeps_set_flags", kAllFour, {kGrey, kGrey, kGrey, kGrey}, kAllFour},
        WordCase{"all_grey_keeps_clear_flags", 0, {kGrey, kGrey, kGrey, kGrey}, 0},
        WordCase{"mixed",
                 attr::kArchive | attr::kSystem,
                 {kOn, kOff, kGrey, kGrey},
                 attr::kReadOnly | attr::kSystem},
        WordCase{"ticked_flag_already_set", attr::kHidden, {kGrey, kGrey, kGrey, kOn}, attr::kHidden},
        // The folder and compressed flags are reported, never written back.
        WordCase{"folder_flag_dropped",
                 attr::kDirectory | attr::kReadOnly,
                 {kGrey, kGrey, kGrey, kGrey},
                 attr::kReadOnly},
        WordCase{
            "compressed_flag_dropped", attr::kCompressed | attr::kArchive, {kGrey, kOff, kGrey, kGrey}, 0},
        // Every other flag the file system reported goes back as it was.
        WordCase{"normal_flag_kept", attr::kNormal, {kOff, kOff, kOff, kOff}, attr::kNormal},
        WordCase{"high_flags_kept",
                 0x2000 | 0x40000 | attr::kReparsePoint,
                 {kOn, kOff, kOff, kOff},
                 0x2000 | 0x40000 | attr::kReparsePoint | attr::kReadOnly}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tolvane::changes
