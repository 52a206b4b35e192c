#pragma once
// How much ink a widget's drawing leaves, to find text cut at its edges: a label drawn at its own height leaves
// as much ink as the same label given room to spare above and below, unless its rect clips a glyph.

#include <QWidget>

namespace testsupport {

// The summed opacity of what the widget and its children draw at the given size on a clear canvas.
double inkAt(QWidget& widget, QSize size);

// The share of the ink drawn with `spare` points more height (half above, half below, as a centred line moves)
// that the widget's own height loses: 0 when nothing is cut.
double inkCutAtHeight(QWidget& widget, int height, int spare = 20);

}  // namespace testsupport
