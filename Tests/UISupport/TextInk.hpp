#pragma once
// How much ink a widget's drawing leaves, to find text cut at its edges: a label drawn at its own height leaves
// as much ink as the same label given room to spare above and below, unless its rect clips a glyph.

#include <QFont>
#include <QWidget>

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace testsupport {

// The summed opacity of what the widget and its children draw at the given size on a clear canvas.
double inkAt(QWidget& widget, QSize size);

// The share of the ink drawn with `spare` points more height (half above, half below, as a centred line moves)
// that the widget's own height loses: 0 when nothing is cut.
double inkCutAtHeight(QWidget& widget, int height, int spare = 20);

// One kind of label, made with its text in a given font.
struct LabelKind {
    const char* name;
    std::function<std::unique_ptr<QWidget>(const QFont&)> make;
};

// Expects every kind of label in every font, laid out at the height it asks for, to keep all the ink of its text.
void expectNoInkCut(std::span<const LabelKind> kinds, const std::vector<QFont>& fonts);

}  // namespace testsupport
