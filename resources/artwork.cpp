/*
 * Builds a QIcon from the resource root ":/" plus the name, using the PNG pair or the SVG
 * depending on how it was built.
 */
#include "resources/artwork.h"

namespace tolvane::resources {

QIcon artwork(const QString& name) {
    const QString stem = QStringLiteral(":/") + name;
#if TOLVANE_PNG_ARTWORK
    QIcon icon;
    // Both sizes go into one icon, so Qt picks the one matching the device pixel ratio.
    icon.addFile(stem + QStringLiteral(".png"));
    icon.addFile(stem + QStringLiteral("@2x.png"));
    return icon;
#else
    return QIcon(stem + QStringLiteral(".svg"));
#endif
}

}  // namespace tolvane::resources
