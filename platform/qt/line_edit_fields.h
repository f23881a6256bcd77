#pragma once

#include <array>
#include <string>

#include "platform/user_interface.h"

class QLineEdit;

namespace tolvane::platform {

// The six date and time fields as the date logic sees them: line edits of
// the window, by DateTimeIndex. Owns nothing; the line edits must outlive it.
class LineEditFields : public DateTimeFields {
public:
    explicit LineEditFields(const std::array<QLineEdit*, kDateTimeFieldCount>& fields);

    std::string text(DateTimeIndex field) const override;
    void setText(DateTimeIndex field, const std::string& text) override;
    void selectAll(DateTimeIndex field) override;
    void setFocus(DateTimeIndex field) override;

private:
    QLineEdit* lineEdit(DateTimeIndex field) const { return m_fields.at(indexOf(field)); }

    std::array<QLineEdit*, kDateTimeFieldCount> m_fields;
};

}  // namespace tolvane::platform
