/*
 * Measures, hit-tests and paints a push button from the values buttonLook gives for its style.
 * Sizes and the hit area use the released look, so pressing never moves the layout. A change of
 * the down state is noticed in paintEvent, through pressProgress, which may start an animation;
 * each value of that animation asks for another repaint, which reads the progress again. Setters
 * that affect the label's size both update the geometry and repaint.
 */
#include "VyraKit/Design/VyraButton.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace vyra {
namespace {

constexpr double disabledOpacity = 0.45;
constexpr double symbolGap = 6;

QFont::Weight qtWeight(VyraFontWeight weight) {
    switch (weight) {
        case VyraFontWeight::regular: return QFont::Normal;
        case VyraFontWeight::medium: return QFont::Medium;
        case VyraFontWeight::semibold: return QFont::DemiBold;
    }
    return QFont::Normal;
}

// Linear in each component, alpha included: alpha 0.96 to 0.82 at t = 0.5 gives 0.89.
QColor mixed(const QColor& from, const QColor& to, double t) {
    const auto at = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(static_cast<float>(at(from.redF(), to.redF())),
                            static_cast<float>(at(from.greenF(), to.greenF())),
                            static_cast<float>(at(from.blueF(), to.blueF())),
                            static_cast<float>(at(from.alphaF(), to.alphaF())));
}

}  // namespace

VyraButton::VyraButton(const QString& text, VyraButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(style), pressAnimation_(new QVariantAnimation(this)) {
    setText(text);
    setShortcut(QKeySequence());  // an "&" of the label is text, not a mnemonic
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    pressAnimation_->setEasingCurve(QEasingCurve::OutQuad);
    // The value itself is not passed on: the repaint fetches it in pressProgress.
    connect(pressAnimation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void VyraButton::setButtonStyle(VyraButtonStyle style) {
    style_ = style;
    // Font and padding come from the style, so the size hint may change with it.
    updateGeometry();
    update();
}

void VyraButton::setSymbol(std::string symbol) {
    symbol_ = std::move(symbol);
    updateGeometry();
    update();
}

void VyraButton::setLabelFont(const QFont& font) {
    labelFont_ = font;
    updateGeometry();
    update();
}

QFont VyraButton::labelFont() const {
    if (labelFont_) return *labelFont_;
    const auto look = buttonLook(style_, false);
    return vyraSystemFont(look.fontSize, qtWeight(look.fontWeight));
}

QSize VyraButton::sizeHint() const {
    const auto look = buttonLook(style_, false);
    const QFontMetricsF metrics(labelFont());
    double width = metrics.horizontalAdvance(text());
    // The symbol takes a square as high as the text line. The gap counts only when there is text
    // to separate it from; paintEvent must use the same sums, or a button at its size hint would
    // elide its label.
    if (!symbol_.empty()) width += metrics.height() + (text().isEmpty() ? 0 : symbolGap);
    return {static_cast<int>(std::ceil(width + 2 * look.horizontalPadding)),
            static_cast<int>(std::ceil(metrics.height() + 2 * look.verticalPadding))};
}

// Squeezed, the label is elided down to its padding.
QSize VyraButton::minimumSizeHint() const {
    const auto look = buttonLook(style_, false);
    // Between the paddings there is room for one square of the line's height, which is what a
    // symbol needs.
    return {static_cast<int>(2 * look.horizontalPadding + QFontMetricsF(labelFont()).height()), sizeHint().height()};
}

// Presses in the cut-off corners miss the button. The shape is the unscaled one, so the shrinking
// of a pressed button does not move its edge away from under the pointer.
bool VyraButton::hitButton(const QPoint& position) const {
    const auto look = buttonLook(style_, false);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), look.cornerRadius, look.cornerRadius);
    return shape.contains(position);
}

// 0 released, 1 pressed; a style with a press animation eases between them, others switch at once. A button
// that is not on screen has nothing to animate.
double VyraButton::pressProgress() {
    const double target = isDown() ? 1 : 0;
    const auto seconds = buttonLook(style_, false).pressAnimationSeconds;
    // Compares with the state last painted, so a change starts the animation once and the repaints
    // that follow only read its value.
    if (isDown() != paintedDown_) {
        paintedDown_ = isDown();
        if (seconds > 0 && isVisible() && !testAttribute(Qt::WA_DontShowOnScreen)) {
            // A press reversed halfway continues from where it is: released at 0.6, it runs from
            // 0.6 to 0. With nothing running it starts at the opposite end. This must be read
            // before stop(), after which the state is no longer Running.
            const double from = pressAnimation_->state() == QAbstractAnimation::Running
                                    ? pressAnimation_->currentValue().toDouble()
                                    : 1 - target;
            // start() does nothing on an animation that is already running, so it has to be
            // stopped to begin again.
            pressAnimation_->stop();
            pressAnimation_->setStartValue(from);
            pressAnimation_->setEndValue(target);
            // Seconds to whole milliseconds: 0.12 becomes 120.
            pressAnimation_->setDuration(static_cast<int>(std::lround(seconds * 1000)));
            pressAnimation_->start();
        }
    }
    if (pressAnimation_->state() == QAbstractAnimation::Running) return pressAnimation_->currentValue().toDouble();
    return target;
}

void VyraButton::paintEvent(QPaintEvent*) {
    const double progress = pressProgress();
    // Only scale, opacity and fill are blended between the two looks; everything else is taken
    // from the released one, so a press that changed another value would not show.
    const auto released = buttonLook(style_, false);
    const auto pressed = buttonLook(style_, true);
    // With a pressed scale of 0.98, progress 0.5 gives 0.99.
    const double scale = released.scale + (pressed.scale - released.scale) * progress;
    const double opacity = released.opacity + (pressed.opacity - released.opacity) * progress;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The disabled fade multiplies the look's own opacity instead of replacing it.
    painter.setOpacity(opacity * (isEnabled() ? 1 : disabledOpacity));
    const QPointF centre = QRectF(rect()).center();
    // Moves the centre to the origin, scales, and moves it back; without this the button would
    // shrink towards its top left corner.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    // The edge is a stroke inside the shape, so the fill's rectangle is inset by half its width.
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(mixed(toQColor(released.fill), toQColor(pressed.fill), progress));
    painter.drawRoundedRect(bounds, released.cornerRadius, released.cornerRadius);
    if (released.edge) {
        painter.setPen(QPen(toQColor(*released.edge), 1));
        painter.setBrush(Qt::NoBrush);
        // The radius shrinks with the inset, 9 to 8.5, so the stroke's corners stay concentric
        // with the fill's.
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), released.cornerRadius - 0.5,
                                released.cornerRadius - 0.5);
    }

    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const QColor foreground = toQColor(released.foreground);
    const QRectF content = bounds.adjusted(released.horizontalPadding, released.verticalPadding,
                                           -released.horizontalPadding, -released.verticalPadding);
    const double symbolSide = symbol_.empty() ? 0 : metrics.height();
    const double gap = symbol_.empty() || text().isEmpty() ? 0 : symbolGap;
    // The label gets what the symbol and gap leave over, and max keeps that from going negative in
    // a very narrow button.
    const QString label = metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, content.width() - symbolSide - gap));
    // Measured after eliding, so the symbol and the text as shown are centred together.
    const double labelWidth = symbolSide + gap + metrics.horizontalAdvance(label);
    // The symbol leads the text: before it, which is after it in a right-to-left layout.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    // For example, side 16, gap 6 and text 40 make 62; around centre 50 that starts at 19. Left to
    // right, the symbol is at 19 and the text at 41; mirrored, the text is at 19 and the symbol at
    // 65.
    const double start = content.center().x() - labelWidth / 2;
    const double symbolX = mirrored ? start + labelWidth - symbolSide : start;
    const double textX = mirrored ? start : start + symbolSide + gap;
    if (!symbol_.empty()) {
        vyraPaintSymbol(painter, symbol_,
                        QRectF(symbolX, content.center().y() - symbolSide / 2, symbolSide, symbolSide)
                            .adjusted(1, 1, -1, -1),
                        foreground);
    }
    painter.setFont(font);
    painter.setPen(foreground);
    // The rectangle is exactly as wide as the text's advance, so TextDontClip keeps glyphs that
    // reach past it whole.
    painter.drawText(QRectF(textX, content.top(), labelWidth - symbolSide - gap, content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, label);
}

}  // namespace vyra
