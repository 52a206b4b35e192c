/*
 * Makes and updates the labels, buttons and badges of cards that change in place or are rebuilt.
 * Makers return widgets without a parent, which the caller has to put in a layout, and setters can
 * run on each state change because they skip texts and label styles that already match. Colours
 * reach labels through style sheets.
 */
#include "DrevonApp/Views/SurfaceCardParts.hpp"

#include <QFontMetricsF>

#include <cmath>

#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraLineMetrics.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace drevon::app {

namespace {

// The hex form carries the opacity in front, as in #80ffffff for half-opaque white; the default
// name would drop it.
QString css(const vyra::VyraColor& color) { return vyra::toQColor(color).name(QColor::HexArgb); }

// Wraps only when its row gives it less room than its text takes on one line; a plain wrapping label asks for a
// narrow box and wraps even short titles.
class WrappingLabel : public QLabel {
public:
    WrappingLabel() { setWordWrap(true); }

    // A text 83.2 points wide asks for 85: rounded up to 84, plus one so that rounding cannot
    // force a wrap.
    QSize sizeHint() const override {
        const int oneLine = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1;
        return {oneLine, heightForWidth(oneLine)};
    }
};

}  // namespace

QLabel* surfaceLabel(const QFont& font, const vyra::VyraColor& color, bool wraps) {
    auto* label = wraps ? new WrappingLabel : new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    vyra::vyraKeepAccentRoom(*label);
    label->setStyleSheet(QString("color: %1; background: transparent;").arg(css(color)));
    return label;
}

void setSurfaceLabel(QLabel* label, const std::string& text, const vyra::VyraColor& color) {
    const auto shown = QString::fromStdString(text);
    if (label->text() != shown) label->setText(shown);
    const auto style = QString("color: %1; background: transparent;").arg(css(color));
    // Setting a style sheet makes Qt restyle the widget even when nothing changed, hence the
    // comparison.
    if (label->styleSheet() != style) label->setStyleSheet(style);
}

vyra::VyraButton* surfaceButton(const std::string& symbol, vyra::VyraButtonStyle style, const QFont& font) {
    auto* button = new vyra::VyraButton(QString(), style);
    button->setSymbol(symbol);
    button->setLabelFont(font);
    return button;
}

void setSurfaceButton(vyra::VyraButton* button, const std::string& text, const std::string& symbol) {
    const auto shown = QString::fromStdString(text);
    if (button->text() != shown) button->setText(shown);
    button->setSymbol(symbol);
}

SurfaceCapsuleBadge::SurfaceCapsuleBadge(double horizontalPadding, double verticalPadding)
    : horizontalPadding_(horizontalPadding), verticalPadding_(verticalPadding) {
    setTextFormat(Qt::PlainText);
    setFont(vyra::vyraSystemFont(10, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SurfaceCapsuleBadge::setBadge(const std::string& text, const vyra::VyraColor& color, double fillOpacity) {
    setText(QString::fromStdString(text));
    // Half the text height plus its padding rounds the ends fully: a height of 12 with 3 above and
    // below gives 9. It reads the font, so a font change needs another setBadge.
    const double radius = (QFontMetricsF(font()).height() + 2 * verticalPadding_) / 2;
    setStyleSheet(QString("color: %1; background: %2; border-radius: %3px; padding: %4px %5px;")
                      .arg(css(color), css(color.withOpacity(fillOpacity)))
                      .arg(radius)
                      .arg(verticalPadding_)
                      .arg(horizontalPadding_));
}

void clearSurfaceLayout(QLayout* layout) {
    // takeAt hands the item to this function, which must delete it; that leaves the item's widget
    // alone.
    while (auto* item = layout->takeAt(0)) {
        // Later, as the widget may be the button whose click asked for the rebuild.
        if (auto* widget = item->widget()) {
            // Until its deferred deletion the widget is still a child of the card and would show
            // among the rebuilt content.
            widget->hide();
            widget->deleteLater();
        }
        // Must come before the delete: for a nested layout, the item is that layout itself.
        if (auto* inner = item->layout()) clearSurfaceLayout(inner);
        delete item;
    }
}

}  // namespace drevon::app
