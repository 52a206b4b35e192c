#pragma once

#include <QFont>

namespace vyra {

// The system font at a size in points of the design (one point is one device-independent pixel), so texts keep
// the size the design gives whatever the screen's logical resolution is.
QFont vyraSystemFont(double points, QFont::Weight weight);
// The same with the system's monospaced design, for digits and texts that must line up.
QFont vyraMonospacedFont(double points, QFont::Weight weight);

}  // namespace vyra
