#include "assist/mouse_pointer.h"

#include <QPixmap>

namespace tolvane::assist {
namespace {

// Where the cable ends in the picture.
constexpr int kHotX = 2;
constexpr int kHotY = 1;

}  // namespace

QCursor mousePointer() {
    return QCursor(QPixmap(QStringLiteral(":/cursors/mouse.png")), kHotX, kHotY);
}

}  // namespace tolvane::assist
