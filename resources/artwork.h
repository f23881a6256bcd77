#pragma once

#include <QIcon>
#include <QString>

namespace tolvane::resources {

// One of the program's drawings from the resource system, by its name
// without suffix ("icons/folder", "banner"): the SVG itself where Qt draws
// SVG; in builds without Qt Svg the PNGs rendered from it at build time, at
// one and two device pixels per point.
QIcon artwork(const QString& name);

}  // namespace tolvane::resources
