#include "changes/date_time_fields.h"

#include <string>

namespace tolvane::changes {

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

void DateTimeFieldsLogic::GotFocus(int index) { m_fields.selectAll(index); }

}  // namespace tolvane::changes
