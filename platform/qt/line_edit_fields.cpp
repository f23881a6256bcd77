/*
 * Serves DateTimeFields from the window's line edits. Each field is found through lineEdit, which
 * indexes the array with at(), and text is converted between UTF-8 and QString.
 */
#include "platform/qt/line_edit_fields.h"

#include <QLineEdit>

#include "platform/qt/qt_text.h"

namespace tolvane::platform {

LineEditFields::LineEditFields(const std::array<QLineEdit*, kDateTimeFieldCount>& fields)
    : m_fields(fields) {}

std::string LineEditFields::text(DateTimeIndex field) const {
    return toUtf8(lineEdit(field)->text());
}

void LineEditFields::setText(DateTimeIndex field, const std::string& text) {
    lineEdit(field)->setText(fromUtf8(text));
}

void LineEditFields::selectAll(DateTimeIndex field) {
    lineEdit(field)->selectAll();
}

void LineEditFields::setFocus(DateTimeIndex field) {
    lineEdit(field)->setFocus(Qt::OtherFocusReason);
}

}  // namespace tolvane::platform
