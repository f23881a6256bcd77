#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/date_time.h"
#include "platform/user_interface.h"

namespace tolvane::changes {

using platform::DateTimeIndex;

// The date and time the apply run writes, by DateTimeIndex.
struct DateTimeValue {
    std::array<std::int16_t, platform::kDateTimeFieldCount> values{};

    std::int16_t operator[](DateTimeIndex field) const { return values[platform::indexOf(field)]; }
    std::int16_t& operator[](DateTimeIndex field) { return values[platform::indexOf(field)]; }

    friend bool operator==(const DateTimeValue&, const DateTimeValue&) = default;
};

// The record as a local date and time for the file system.
platform::LocalDateTime toLocalDateTime(const DateTimeValue& value);

// Days of `month` in `year` by the Gregorian calendar (2100 has a 28-day
// February, 2000 a 29-day one); 0 for a month outside 1..12.
int DaysInMonth(int month, int year);

// The leading number of a field's text as an integer: leading blanks, an
// optional sign, digits and at most one period as decimal point, rounded to
// the nearest integer with halves to the even neighbour. A text without a
// leading number reads as 0. Saturates far beyond any field's bounds, so a
// huge number still compares as huge.
std::int64_t readFieldNumber(std::string_view text);

// The six date and time fields and the record NewDateTime behind them: the
// record always holds the last value that passed the checks.
class DateTimeFieldsLogic {
public:
    DateTimeFieldsLogic(platform::DateTimeFields& fields, const platform::Clock& clock);

    // Fills fields and record with the present local moment, read once.
    void InitDateTime();

    // A field received the focus: its whole text is selected.
    void GotFocus(DateTimeIndex field);

    // A field lost the focus: its text is read, brought into the field's
    // bounds, written back in plain decimal and stored in the record. A value
    // out of bounds is set to the nearest bound, with the beep and the focus
    // back in the field. After a month or year the day is checked again, so
    // the record never holds a date the calendar does not have. `ui` sounds
    // the beep.
    void LostFocus(DateTimeIndex field, platform::UserInterface& ui);

    const DateTimeValue& NewDateTime() const { return m_newDateTime; }

private:
    platform::DateTimeFields& m_fields;
    const platform::Clock& m_clock;
    DateTimeValue m_newDateTime;
};

}  // namespace tolvane::changes
