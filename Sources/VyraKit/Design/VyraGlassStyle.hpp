#pragma once
// The application's style with the glass look for the scroll bars of every scroll area, list, text field and
// pop-up: a thin translucent handle without arrows on a clear track. Drawn by the style rather than by style
// sheets on each widget, so areas made anywhere in the suite, and the lists of pop-ups, look the same, and
// widgets keep the platform style's cost.

#include <QProxyStyle>

namespace vyra {

class VyraGlassStyle : public QProxyStyle {
public:
    // Everything but the scroll bars comes from `base`, which the style takes over.
    explicit VyraGlassStyle(QStyle* base);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

// Wraps the application's current style in the glass style, once, and gives tooltips the glass's dark ground; the
// QApplication must exist.
void vyraUseGlassStyle();

}  // namespace vyra
