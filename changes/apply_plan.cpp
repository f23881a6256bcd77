/*
 * Computes the attribute word to write from the current word and one box state per attribute: a
 * grey box keeps its bit, a checked box sets it, and any other state clears it.
 */
#include "changes/apply_plan.h"

namespace tolvane::changes {

namespace {

// Bits the file system reports but never takes back from us.
constexpr platform::AttributeWord kNeverWritten = platform::attr::kDirectory | platform::attr::kCompressed;

}  // namespace

platform::AttributeWord newAttributeWord(
    platform::AttributeWord before, const std::array<worklist::BoxState, platform::kAttributeCount>& boxes) {
    platform::AttributeWord word = before;
    for (const platform::Attribute attribute : platform::kAttributes) {
        const platform::AttributeWord bit = platform::attributeBit(attribute);
        const worklist::BoxState box = boxes[platform::indexOf(attribute)];
        if (box != worklist::BoxState::Grey)
            word &= ~bit;
        if (box == worklist::BoxState::Checked)
            word |= bit;
    }
    // Directory and compressed bits are dropped even when set before or checked, because they are
    // never written back.
    return word & ~kNeverWritten;
}

}  // namespace tolvane::changes
