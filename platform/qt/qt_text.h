#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace tolvane::platform {

// The one place where the UTF-8 texts of the program's logic meet QString.
inline QString fromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string toUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace tolvane::platform
