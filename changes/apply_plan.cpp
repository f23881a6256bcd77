#include "changes/apply_plan.h"

namespace tolvane::changes {

namespace {

// Bits the file system reports but never takes back from us.
constexpr platform::AttributeWord kNeverWritten = platform::attr::kDirectory | platform::attr::kCompressed;

}  // namespace

platform::AttributeWord newAttributeWord(platform::AttributeWord before,
                                         const std::array<worklist::BoxState, 4>& boxes) {
    platform::AttributeWord word = before;
    for (std::size_t box = 0; box < boxes.size(); ++box) {
        const platform::AttributeWord bit = worklist::kBoxAttributes[box];
        if (boxes[box] != worklist::BoxState::Grey)
            word &= ~bit;
        if (boxes[box] == worklist::BoxState::Checked)
            word |= bit;
    }
    return word & ~kNeverWritten;
}

}  // namespace tolvane::changes
