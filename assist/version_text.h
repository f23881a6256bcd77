#pragma once

#include <QString>

namespace tolvane::assist {

// " (V<major>.<minor>)" of the program's version, the numbers in plain decimal.
QString VersionText();

}  // namespace tolvane::assist
