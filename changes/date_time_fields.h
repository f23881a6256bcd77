#pragma once

#include <array>
#include <cstdint>

#include "platform/date_time.h"
#include "platform/user_interface.h"

namespace tolvane::changes {

// The date and time the apply run writes, by field index: 0 hour, 1 minute,
// 2 second, 3 day, 4 month, 5 year.
struct DateTimeValue {
    std::array<std::int16_t, 6> values{};

    friend bool operator==(const DateTimeValue&, const DateTimeValue&) = default;
};

enum DateTimeIndex : int { kHour = 0, kMinute, kSecond, kDay, kMonth, kYear };

// The six date and time fields and the record NewDateTime behind them: the
// record always holds the last value that passed the checks.
class DateTimeFieldsLogic {
public:
    DateTimeFieldsLogic(platform::DateTimeFields& fields, const platform::Clock& clock);

    // Fills fields and record with the present local moment, read once.
    void InitDateTime();

    // A field received the focus: its whole text is selected.
    void GotFocus(int index);

    const DateTimeValue& NewDateTime() const { return m_newDateTime; }

private:
    platform::DateTimeFields& m_fields;
    const platform::Clock& m_clock;
    DateTimeValue m_newDateTime;
};

}  // namespace tolvane::changes
