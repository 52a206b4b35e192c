#include "DrevonApp/Views/SurfaceCardParts.hpp"

#include <QFontMetricsF>

#include <cmath>

#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace drevon::app {

namespace {

QString css(const vyra::VyraColor& color) { return vyra::toQColor(color).name(QColor::HexArgb); }

// Wraps only when its row gives it less room than its text takes on one line; a plain wrapping label asks for a
// narrow box and wraps even short titles.
class WrappingLabel : public QLabel {
public:
    WrappingLabel() { setWordWrap(true); }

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
    label->setStyleSheet(QString("color: %1; background: transparent;").arg(css(color)));
    return label;
}

void setSurfaceLabel(QLabel* label, const std::string& text, const vyra::VyraColor& color) {
    const auto shown = QString::fromStdString(text);
    if (label->text() != shown) label->setText(shown);
    const auto style = QString("color: %1; background: transparent;").arg(css(color));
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

QLabel* surfaceCapsuleBadge(double horizontalPadding, double verticalPadding) {
    auto* badge = new QLabel;
    badge->setTextFormat(Qt::PlainText);
    badge->setFont(vyra::vyraSystemFont(10, QFont::Bold));
    badge->setProperty("horizontalPadding", horizontalPadding);
    badge->setProperty("verticalPadding", verticalPadding);
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

void setSurfaceCapsuleBadge(QLabel* badge, const std::string& text, const vyra::VyraColor& color, double fillOpacity) {
    badge->setText(QString::fromStdString(text));
    const double vertical = badge->property("verticalPadding").toDouble();
    const double radius = (QFontMetricsF(badge->font()).height() + 2 * vertical) / 2;
    badge->setStyleSheet(QString("color: %1; background: %2; border-radius: %3px; padding: %4px %5px;")
                             .arg(css(color), css(color.withOpacity(fillOpacity)))
                             .arg(radius)
                             .arg(vertical)
                             .arg(badge->property("horizontalPadding").toDouble()));
}

void clearSurfaceLayout(QLayout* layout) {
    while (auto* item = layout->takeAt(0)) {
        // Later, as the widget may be the button whose click asked for the rebuild.
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (auto* inner = item->layout()) clearSurfaceLayout(inner);
        delete item;
    }
}

}  // namespace drevon::app
