/*
 * Draws the scan's read speeds as a line over a fading area, below a header with a title and
 * figures. The card passes each summary's curve and a fallback note to the curve widget, which
 * keeps copies and repaints only when either changes. Scaling is left to the chart presentation
 * code, which turns speeds into points for the canvas size at each paint, so a resize needs no
 * extra handling.
 */
#include "DrevonApp/Views/SurfaceThroughputCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/SurfaceCardParts.hpp"
#include "DrevonApp/Views/SurfaceChartPresentation.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

SurfaceThroughputCurve::SurfaceThroughputCurve(QWidget* parent) : QWidget(parent) {
    // The canvas plus padding above and below: 110 + 2 × 8 = 126 pixels. Only the width follows
    // the layout.
    setFixedHeight(canvasHeight + 2 * padding);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SurfaceThroughputCurve::setCurve(const std::vector<double>& curveMBps, const QString& note) {
    // Summaries arrive repeatedly during a scan, so unchanged data causes no repaint.
    if (curveMBps == curve_ && note == note_) return;
    curve_ = curveMBps;
    note_ = note;
    update();
}

void SurfaceThroughputCurve::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 77));
    painter.drawRoundedRect(QRectF(rect()), 9, 9);

    const QRectF canvas = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    // The points are relative to the canvas's own corner, hence the translation before the curve
    // is drawn.
    const auto points = surfaceThroughputPoints(curve_, canvas.size());
    // Must come before `points.front()` below, which needs at least one point. The note is drawn
    // in widget coordinates, as nothing has been translated yet.
    if (points.empty()) {
        painter.setPen(studioColor(vyra::VyraGlassTokens::textSecondary()));
        painter.setFont(studioFont(StudioTextStyle::caption));
        painter.drawText(canvas, Qt::AlignCenter | Qt::TextWordWrap, note_);
        return;
    }
    painter.translate(canvas.topLeft());
    QPainterPath line(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) line.lineTo(points[i]);
    // Runs from the bottom edge below the first point up to the curve, along it, then to the
    // canvas's bottom right corner and back, so the fill lies under the line.
    QPainterPath area(QPointF(points.front().x(), canvas.height()));
    area.lineTo(points.front());
    area.connectPath(line);
    area.lineTo(canvas.width(), canvas.height());
    area.closeSubpath();

    const auto& accent = SmartVisualStyle::accent();
    // y grows downwards, so the stronger tint is at the top and fades towards the bottom edge.
    QLinearGradient fade(0, 0, 0, canvas.height());
    fade.setColorAt(0, studioColor(accent, 0.32));
    fade.setColorAt(1, studioColor(accent, 0.02));
    painter.fillPath(area, fade);
    // Stroked after the fill, so the area does not tint the line.
    painter.strokePath(line, QPen(studioColor(accent), 2));
}

SurfaceThroughputCard::SurfaceThroughputCard(QWidget* parent)
    : QWidget(parent),
      title_(surfaceLabel(studioFont(StudioTextStyle::subheadline, QFont::Bold), vyra::VyraColor::white(1))),
      figures_(surfaceLabel(studioMonospacedFont(StudioTextStyle::caption), vyra::VyraGlassTokens::textSecondary())),
      curve_(new SurfaceThroughputCurve) {
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SmartSymbolView("waveform.path.ecg", 14, Qt::white));
    header->addWidget(title_, 1);
    header->addWidget(figures_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addLayout(header);
    column->addWidget(curve_);
}

// Sets every text anew, so a language change takes effect with the same summary. The constructor
// gives the labels no text of their own.
void SurfaceThroughputCard::showSummary(const SurfaceScanSummary& summary, vyra::VyraLanguage language) {
    setSurfaceLabel(title_,
                    vyra::vyraText("Throughput Profile (Outer → Inner Zone MB/s)",
                                   "Okuma Hızı Eğrisi (Dış → İç Bölge MB/s)", std::nullopt, language),
                    vyra::VyraColor::white(1));
    setSurfaceLabel(figures_, surfaceThroughputHeader(summary, language), vyra::VyraGlassTokens::textSecondary());
    // A missing note becomes an empty string, which draws nothing should there be no curve either.
    curve_->setCurve(summary.throughputCurveMBps,
                     QString::fromStdString(surfaceThroughputNote(summary, language).value_or("")));
}

}  // namespace drevon::app
