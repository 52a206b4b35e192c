/*
 * Draws the two profiler charts, a scatter of read latencies and a filled curve of write speeds,
 * each under a header line. The outer widgets take the data, derive the header texts and hand the
 * data on to a private canvas, which stores it and asks for a repaint. Painting happens later from
 * that stored copy, with positions worked out anew for the current size, so a resize needs no new
 * data. Scale, colours and point positions come from the presentation namespaces.
 */
#include "DrevonApp/Views/ProfilerCharts.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "DrevonApp/Views/CacheCliffPresentation.hpp"
#include "DrevonApp/Views/RandomSeekPresentation.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

namespace {

constexpr double canvasRadius = 9;
constexpr int scatterHeight = 112;
// Height of the drawing area alone; the canvas adds the padding above and below, 105 + 2 × 6 =
// 117.
constexpr int curveHeight = 105;
constexpr int curvePadding = 6;
constexpr double pointDiameter = 4.6;

// Leaves the painter without a pen and with the dark brush, so callers set their own before they
// draw on.
void paintGround(QPainter& painter, const QRectF& area) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.32));
    painter.drawRoundedRect(area, canvasRadius, canvasRadius);
}

QLabel* headerLabel(QFont font) { return vyra::vyraTextLabel(QString(), font, vyra::VyraGlassTokens::textSecondary()); }

// The header line: a title on the left and the chart's span on the right.
QHBoxLayout* headerRow(QLabel* title, QLabel* span) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The title wraps and takes the spare width, so in a narrow card it grows downwards while the
    // span stays beside it.
    title->setWordWrap(true);
    row->addWidget(title, 1, Qt::AlignVCenter);
    row->addWidget(span, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace

// Keeps the points together with the latency at the top of the scale, so a repaint uses the same
// scale that the axis label states.
class SeekScatterPlot::Canvas : public QWidget {
public:
    Canvas() {
        setFixedHeight(scatterHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setPoints(std::vector<SeekScatterPoint> points, double topMs) {
        points_ = std::move(points);
        topMs_ = topMs;
        update();
    }

    std::size_t pointCount() const { return points_.size(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGround(painter, rect());
        const double inset = RandomSeekPresentation::scatterInset;
        // Twice the inset can exceed the size of a very small widget; the floor of 1 keeps the
        // plot from having no width or a negative one.
        const double plotWidth = std::max(width() - 2 * inset, 1.0);
        const double plotHeight = std::max(height() - 2 * inset, 1.0);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.07), 1));
        // Quarter lines of the latency scale. At a height of 112 the plot is 100 high and the
        // lines lie at y = 31, 56 and 81.
        for (const double share : {0.25, 0.5, 0.75}) {
            const double y = inset + plotHeight * share;
            painter.drawLine(QPointF(inset, y), QPointF(inset + plotWidth, y));
        }
        // Drops the grid's pen, which would otherwise outline the dots.
        painter.setPen(Qt::NoPen);
        for (const auto& point : points_) {
            painter.setBrush(studioColor(RandomSeekPresentation::blockColor(point.blockSizeLabel), 0.85));
            // Takes the full widget size, because scatterPosition removes the inset itself. It
            // uses the same inset and the same floor of 1 as above, which keeps dots and grid in
            // one frame.
            const auto centre = RandomSeekPresentation::scatterPosition(point, topMs_, size());
            painter.drawEllipse(centre, pointDiameter / 2, pointDiameter / 2);
        }
    }

private:
    std::vector<SeekScatterPoint> points_;
    double topMs_ = 1;
};

SeekScatterPlot::SeekScatterPlot(QWidget* parent)
    : QWidget(parent),
      header_(headerLabel(studioFont(StudioTextStyle::caption2, QFont::Bold))),
      axis_(headerLabel(studioMonospacedFont(StudioTextStyle::caption2))),
      canvas_(new Canvas) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addLayout(headerRow(header_, axis_));
    column->addWidget(canvas_);
}

void SeekScatterPlot::setPoints(std::vector<SeekScatterPoint> points, vyra::VyraLanguage language) {
    // The scale is read from the points before they are moved into the canvas, and the one value
    // serves both the axis label and the drawing.
    const double topMs = RandomSeekPresentation::scatterTopMs(points);
    header_->setText(QString::fromStdString(RandomSeekPresentation::scatterHeader(language)));
    axis_->setText(QString::fromStdString(RandomSeekPresentation::scatterAxisLabel(topMs)));
    canvas_->setPoints(std::move(points), topMs);
}

std::size_t SeekScatterPlot::pointCount() const { return canvas_->pointCount(); }

// Keeps the samples in the order given and the tint that colours both the line and the fill below
// it.
class SustainedWriteCurve::Canvas : public QWidget {
public:
    Canvas() {
        setFixedHeight(curveHeight + 2 * curvePadding);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setSamples(std::vector<SustainedWriteSample> samples, QColor tint) {
        samples_ = std::move(samples);
        tint_ = tint;
        update();
    }

    std::size_t sampleCount() const { return samples_.size(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintGround(painter, rect());
        const QRectF drawing = QRectF(rect()).adjusted(curvePadding, curvePadding, -curvePadding, -curvePadding);
        // Only the size is passed on, so the points are relative to the corner of the padded area;
        // the translation below moves the painter's origin there to match.
        const auto points = CacheCliffPresentation::curvePoints(samples_, drawing.size());
        // Without points the dark ground stays as the whole picture, and the calls to front()
        // below are never made on an empty list.
        if (points.empty()) return;
        painter.translate(drawing.topLeft());
        const double height = drawing.height();

        QPainterPath line;
        line.moveTo(points.front());
        for (std::size_t index = 1; index < points.size(); ++index) line.lineTo(points[index]);
        // The filled shape starts on the baseline under the first point, follows the curve and
        // returns through the lower right corner.
        QPainterPath area;
        area.moveTo(points.front().x(), height);
        for (const auto& point : points) area.lineTo(point);
        area.lineTo(drawing.width(), height);
        area.closeSubpath();
        // Parts that the outline winds round twice stay filled; Qt's default odd-even rule would
        // leave them empty.
        area.setFillRule(Qt::WindingFill);

        // Runs from the top to the bottom of the drawing area and not from the curve, so a low
        // stretch of the curve starts with a fainter fill than a high one.
        QLinearGradient fill(QPointF(0, 0), QPointF(0, height));
        auto top = tint_;
        top.setAlphaF(0.32);
        auto bottom = tint_;
        bottom.setAlphaF(0.03);
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        painter.fillPath(area, fill);
        // Stroked after the fill so that the line lies on top of it.
        painter.strokePath(line, QPen(tint_, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }

private:
    std::vector<SustainedWriteSample> samples_;
    QColor tint_;
};

SustainedWriteCurve::SustainedWriteCurve(QWidget* parent)
    : QWidget(parent),
      header_(headerLabel(studioFont(StudioTextStyle::caption2, QFont::Bold))),
      range_(headerLabel(studioMonospacedFont(StudioTextStyle::caption2))),
      canvas_(new Canvas) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(headerRow(header_, range_));
    column->addWidget(canvas_);
}

void SustainedWriteCurve::setSamples(std::vector<SustainedWriteSample> samples, vyra::VyraColor tint,
                                     vyra::VyraLanguage language) {
    header_->setText(QString::fromStdString(CacheCliffPresentation::curveHeader(language)));
    // Must come before the move below, which hands the samples over to the canvas.
    range_->setText(QString::fromStdString(CacheCliffPresentation::curveRange(samples, language)));
    canvas_->setSamples(std::move(samples), vyra::toQColor(tint));
}

std::size_t SustainedWriteCurve::sampleCount() const { return canvas_->sampleCount(); }

}  // namespace drevon::app
