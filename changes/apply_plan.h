#pragma once

#include <array>

#include "changes/date_time_fields.h"
#include "platform/attributes.h"
#include "platform/columns.h"
#include "worklist/worklist.h"

namespace tolvane::changes {

// What one run does to every selected entry, read from the window once at
// its start (its input is dropped while the run goes, so nothing changes).
struct ApplyPlan {
    std::array<worklist::BoxState, platform::kAttributeCount> boxes{};  // by platform::Attribute
    bool touch = false;                                                 // "Datum und Zeit ändern"
    DateTimeValue when;                                                 // the date and time to write
};

// The attribute word an entry gets from the one it has: each box that is not
// grey clears its bit, a ticked one sets it again; a grey box keeps the bit
// as it was. The folder and compressed bits are never written back.
platform::AttributeWord newAttributeWord(
    platform::AttributeWord before, const std::array<worklist::BoxState, platform::kAttributeCount>& boxes);

}  // namespace tolvane::changes
