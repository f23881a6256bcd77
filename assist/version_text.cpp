/*
 * Formats the program's major and minor version, e.g. 2 and 13 give " (V2.13)".
 */
#include "assist/version_text.h"

#include "tolvane/version.h"

namespace tolvane::assist {

QString VersionText() {
    return QStringLiteral(" (V%1.%2)").arg(version::kMajor).arg(version::kMinor);
}

}  // namespace tolvane::assist
