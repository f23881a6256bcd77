/*
 * Turns the texts of the six date and time fields into a checked record. readFieldNumber reads a
 * field's leading number, LostFocus brings it into that field's bounds, writes it back and stores
 * it, and DaysInMonth gives the day's upper bound from the record's month and year. InitDateTime
 * fills fields and record from the clock, which gives the day check a real month and year to read.
 * toLocalDateTime hands the record on in year-to-second order.
 */
#include "changes/date_time_fields.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tolvane::changes {

namespace {

// An inclusive range; LostFocus clamps a field's number into it.
struct Bounds {
    std::int64_t lower;
    std::int64_t upper;
};

// Far beyond every bound, far below where the arithmetic could overflow.
constexpr std::int64_t kSaturation = std::int64_t{1} << 40;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

platform::LocalDateTime toLocalDateTime(const DateTimeValue& value) {
    using enum DateTimeIndex;
    return {value[Year], value[Month], value[Day], value[Hour], value[Minute], value[Second]};
}

int DaysInMonth(int month, int year) {
    switch (month) {
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        case 2: {
            // Every fourth year is a leap year, except whole centuries not divisible by 400: 2024
            // and 2000 leap, 2100 not.
            const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
            return leap ? 29 : 28;
        }
        case 1:
        case 3:
        case 5:
        case 7:
        case 8:
        case 10:
        case 12:
            return 31;
        default:
            return 0;
    }
}

std::int64_t readFieldNumber(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::int64_t whole = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos)
        whole = std::min(whole * 10 + (text[pos] - '0'), kSaturation);

    // "7." with no digit after the period reads as 7.
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        if (pos < text.size() && isDigit(text[pos])) {
            const int first = text[pos] - '0';
            bool restNonZero = false;
            for (++pos; pos < text.size() && isDigit(text[pos]); ++pos)
                restNonZero = restNonZero || text[pos] != '0';
            // Halves go to the even neighbour; the sign does not change that.
            const bool up = first > 5 || (first == 5 && (restNonZero || whole % 2 != 0));
            if (up)
                ++whole;
        }
    }
    return negative ? -whole : whole;
}

DateTimeFieldsLogic::DateTimeFieldsLogic(platform::DateTimeFields& fields, const platform::Clock& clock)
    : m_fields(fields), m_clock(clock) {}

void DateTimeFieldsLogic::InitDateTime() {
    using enum DateTimeIndex;
    const platform::LocalDateTime now = m_clock.now();
    const std::array<std::pair<DateTimeIndex, int>, platform::kDateTimeFieldCount> values = {{
        {Hour, now.hour},
        {Minute, now.minute},
        {Second, now.second},
        {Day, now.day},
        {Month, now.month},
        {Year, now.year},
    }};
    for (const auto& [field, number] : values) {
        const auto value = static_cast<std::int16_t>(number);
        m_fields.setText(field, std::to_string(value));
        m_newDateTime[field] = value;
    }
}

void DateTimeFieldsLogic::GotFocus(DateTimeIndex field) {
    m_fields.selectAll(field);
}

void DateTimeFieldsLogic::LostFocus(DateTimeIndex field, platform::UserInterface& ui) {
    using enum DateTimeIndex;
    DateTimeValue& record = m_newDateTime;
    // An unknown field returns before anything is read or written.
    Bounds bounds{};
    switch (field) {
        case Hour:
            bounds = {0, 23};
            break;
        case Minute:
        case Second:
            bounds = {0, 59};
            break;
        case Day:
            // Against the stored month and year, not the texts of their fields.
            bounds = {1, DaysInMonth(record[Month], record[Year])};
            break;
        case Month:
            bounds = {1, 12};
            break;
        case Year:
            bounds = {1984, 2100};
            break;
        default:
            return;
    }

    // A text without a number reads as 0: a Minute field stays 0 uncorrected, while a Month field
    // is raised to 1 with a beep.
    std::int64_t value = readFieldNumber(m_fields.text(field));
    bool corrected = false;
    if (value < bounds.lower) {
        value = bounds.lower;
        corrected = true;
    } else if (value > bounds.upper) {
        value = bounds.upper;
        corrected = true;
    }
    // Always written back, so "07" shows as "7" and "12x" as "12".
    m_fields.setText(field, std::to_string(value));
    // The clamp keeps the value between 0 and 2100, so it fits the 16-bit record.
    record[field] = static_cast<std::int16_t>(value);

    if (corrected) {
        m_fields.setFocus(field);
        ui.beep();
    }
    // Also after a corrected year: 2100 has no 29 February, and the record
    // must never hold a date the file system would refuse.
    if (field == Month || field == Year)
        LostFocus(Day, ui);
}

}  // namespace tolvane::changes
