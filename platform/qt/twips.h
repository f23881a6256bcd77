#pragma once

#include <QRect>
#include <QtMath>

namespace tolvane::platform {

// Layout values are kept in twips (1440 to the inch); at 96 dpi a pixel is 15
// twips. `dpi` is the screen's logical dots per inch.
inline int twipsToPixels(int twips, qreal dpi) {
    return qRound(twips * dpi / 1440.0);
}

inline QRect twipsRect(int left, int top, int width, int height, qreal dpi) {
    return {twipsToPixels(left, dpi), twipsToPixels(top, dpi), twipsToPixels(width, dpi),
            twipsToPixels(height, dpi)};
}

}  // namespace tolvane::platform
