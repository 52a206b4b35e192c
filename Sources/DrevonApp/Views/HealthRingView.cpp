/*
 * Paints the ring from three values fixed at construction; there are no setters, so a changed
 * score needs a new widget. Each paint draws the track first, then either the symbol and text for
 * a missing score, or the arc with the score and caption over it. Fraction and centre text come
 * from the presentation functions, which keeps the rules for a missing score out of the drawing.
 */
#include "DrevonApp/Views/HealthRingView.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include "DrevonApp/Views/HealthOverviewPresentation.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace drevon::app {

namespace {

constexpr int side = 94;
constexpr double lineWidth = 10;

QFont captionFont() {
    auto font = vyra::vyraSystemFont(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

}  // namespace

HealthRingView::HealthRingView(std::optional<std::int64_t> score, QColor gradeColor, QString healthCaption,
                               QWidget* parent)
    : QWidget(parent), score_(score), gradeColor_(gradeColor), healthCaption_(std::move(healthCaption)) {
    setFixedSize(side, side);
}

void HealthRingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen paints half its width to each side of the path, so the circle is inset by 5 on each
    // side. In a widget of 94 that leaves a circle 84 across whose 10 wide stroke just touches the
    // edges.
    const QRectF circle = QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    auto track = gradeColor_;
    track.setAlphaF(0.18);
    painter.setPen(QPen(track, lineWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);

    const auto fraction = healthRingFraction(score_);
    if (!fraction) {
        const QFont font = vyra::vyraSystemFont(9, QFont::Bold);
        const double textHeight = QFontMetricsF(font).height();
        const double symbolSide = 24;
        // Symbol, a gap of 3 and the text line are centred as one block, so the font's height
        // shifts both.
        const double top = (height() - symbolSide - 3 - textHeight) / 2;
        vyra::vyraPaintSymbol(painter, "externaldrive.badge.questionmark",
                              QRectF((width() - symbolSide) / 2, top, symbolSide, symbolSide), gradeColor_);
        painter.setFont(font);
        painter.setPen(gradeColor_);
        painter.drawText(QRectF(0, top + symbolSide + 3, width(), textHeight), Qt::AlignCenter,
                         QString::fromStdString(healthRingCentreText(score_)));
        return;
    }
    // At a score of 0 only the track shows, as a round cap could paint a dot even for an arc
    // without length. A score of 75 spans 0.75 * 360 * 16 = 4320 units, negated to run clockwise
    // from the top at 90 * 16.
    if (*fraction > 0) {
        painter.setPen(QPen(gradeColor_, lineWidth, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree.
        painter.drawArc(circle, 90 * 16, -static_cast<int>(*fraction * 360 * 16));
    }
    const QFont scoreFont = vyra::vyraMonospacedFont(23, QFont::Bold);
    const QFont caption = captionFont();
    const double scoreHeight = QFontMetricsF(scoreFont).height();
    const double captionHeight = QFontMetricsF(caption).height();
    // The same block centring as above, with the score line, a gap of 1 and the caption.
    const double top = (height() - scoreHeight - 1 - captionHeight) / 2;
    painter.setFont(scoreFont);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, top, width(), scoreHeight), Qt::AlignCenter,
                     QString::fromStdString(healthRingCentreText(score_)));
    painter.setFont(caption);
    painter.setPen(gradeColor_);
    painter.drawText(QRectF(0, top + scoreHeight + 1, width(), captionHeight), Qt::AlignCenter, healthCaption_);
}

}  // namespace drevon::app
