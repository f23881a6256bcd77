#pragma once

#include <QCursor>

namespace tolvane::assist {

// The pointer shown over the maker's pictures: a 32 x 32 two-colour computer
// mouse whose hot spot is the end of its cable. Needs a QGuiApplication.
QCursor mousePointer();

}  // namespace tolvane::assist
