#include "changes/date_time_fields.h"

#include <algorithm>
#include <string>

namespace tolvane::changes {

namespace {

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
    const auto& v = value.values;
    return {v[kYear], v[kMonth], v[kDay], v[kHour], v[kMinute], v[kSecond]};
}

int DaysInMonth(int month, int year) {
    switch (month) {
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        case 2: {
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
    const platform::LocalDateTime now = m_clock.now();
    const std::array<int, 6> values = {now.hour, now.minute, now.second, now.day, now.month, now.year};
    for (int index = 0; index < 6; ++index) {
        const auto value = static_cast<std::int16_t>(values[static_cast<std::size_t>(index)]);
        m_fields.setText(index, std::to_string(value));
        m_newDateTime.values[static_cast<std::size_t>(index)] = value;
    }
}

void DateTimeFieldsLogic::GotFocus(int index) {
    m_fields.selectAll(index);
}

void DateTimeFieldsLogic::LostFocus(int index, platform::UserInterface& ui) {
    if (index < kHour || index > kYear)
        return;
    auto& record = m_newDateTime.values;
    Bounds bounds{};
    switch (index) {
        case kHour:
            bounds = {0, 23};
            break;
        case kMinute:
        case kSecond:
            bounds = {0, 59};
            break;
        case kDay:
            // Against the stored month and year, not the texts of their fields.
            bounds = {1, DaysInMonth(record[kMonth], record[kYear])};
            break;
        case kMonth:
            bounds = {1, 12};
            break;
        default:
            bounds = {1984, 2100};
            break;
    }

    std::int64_t value = readFieldNumber(m_fields.text(index));
    bool corrected = false;
    if (value < bounds.lower) {
        value = bounds.lower;
        corrected = true;
    } else if (value > bounds.upper) {
        value = bounds.upper;
        corrected = true;
    }
    // Always written back, so "07" shows as "7" and "12x" as "12".
    m_fields.setText(index, std::to_string(value));
    record[static_cast<std::size_t>(index)] = static_cast<std::int16_t>(value);

    if (corrected) {
        m_fields.setFocus(index);
        ui.beep();
    }
    // Also after a corrected year: 2100 has no 29 February, and the record
    // must never hold a date the file system would refuse.
    if (index == kMonth || index == kYear)
        LostFocus(kDay, ui);
}

}  // namespace tolvane::changes
