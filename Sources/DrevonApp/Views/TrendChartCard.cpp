/*
 * Builds the trend card and paints its plot. Signals of the view model lead to refresh(), which
 * fetches the history, hands its newest part to the canvas and rebuilds the change row from the
 * view model's delta. The canvas keeps its own copy of those snapshots and works out the positions
 * anew at every paint, so a resize needs no call from the card. Filtering, scaling and wording are
 * left to the presentation functions; the code here places and draws what they return.
 */
#include "DrevonApp/Views/TrendChartCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/HistoryCardParts.hpp"
#include "DrevonApp/Views/SmartDot.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TrendChartPresentation.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSymbolLabel.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

// Height of the drawing area inside the inset: the widget is 120 + 2 * 8 = 136 high, and
// trendChartGeometry is given the 120.
constexpr int canvasHeight = 120;
constexpr int canvasInset = 8;
constexpr double dotSide = 6;
constexpr int legendDotSide = 7;

}  // namespace

// The plot on its dark plate: three grid lines, then the health and the temperature series, each a line through
// its dots.
class TrendChartCanvas : public QWidget {
public:
    TrendChartCanvas() { setFixedHeight(canvasHeight + 2 * canvasInset); }

    void setSnapshots(std::vector<HealthHistorySnapshot> snapshots, vyra::VyraLanguage language) {
        snapshots_ = std::move(snapshots);
        // Reads the member, since the parameter has been moved from by now.
        emptyText_ = trendChartEmptyText(snapshots_, language);
        // The points are drawn, not written: a screen reader reads them from here.
        setAccessibleDescription(QString::fromStdString(trendChartPointsText(snapshots_, language)));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.32));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        const QRectF area = QRectF(rect()).adjusted(canvasInset, canvasInset, -canvasInset, -canvasInset);
        // The geometry counts from the corner of the inset area, so the origin moves there once
        // the plate has been drawn in widget coordinates.
        painter.translate(area.topLeft());
        const auto geometry = trendChartGeometry(snapshots_, area.width(), area.height());
        painter.setPen(QPen(studioColor(vyra::VyraColor::white(1), 0.08), 1));
        for (const double y : geometry.gridLineYs) painter.drawLine(QPointF(0, y), QPointF(area.width(), y));
        // Temperature is drawn second and so lies on top where the series cross. Both colours have
        // to match the legend dots made in the card's constructor.
        drawSeries(painter, geometry.health, studioColor(SmartVisualStyle::accent()));
        drawSeries(painter, geometry.temperature, studioColor(SmartVisualStyle::secondaryAccent()));
        // Holds a value only when both series are empty, so the sentence does not run across dots.
        if (emptyText_) {
            painter.setFont(studioFont(StudioTextStyle::caption));
            painter.setPen(vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
            painter.drawText(QRectF(QPointF(0, 0), area.size()).adjusted(12, 0, -12, 0),
                             Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(*emptyText_));
        }
    }

private:
    // Fills the dots without an outline, then strokes the line over them without a fill. With the
    // brush left on, drawPath would also fill the shape enclosed between the points.
    static void drawSeries(QPainter& painter, const std::vector<QPointF>& points, QColor color) {
        // The path below starts at front(), which needs at least one point.
        if (points.empty()) return;
        QPainterPath path(points.front());
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const auto& point : points) {
            // The first step ends where the path starts, so a series of one point shows as its dot
            // alone. A snapshot without a value is not in the list, and the line runs straight
            // between the points on either side of it.
            path.lineTo(point);
            painter.drawEllipse(point, dotSide / 2, dotSide / 2);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }

    std::vector<HealthHistorySnapshot> snapshots_;
    // Derived from snapshots_ and set together with it, so a paint never pairs one history with
    // the text of another.
    std::optional<std::string> emptyText_;
};

// Members are initialised in the order the class declares them: changeRow_ has to stay declared
// before changes_, whose layout is installed on it. The labels start out empty and get their texts
// from the refresh() at the end.
TrendChartCard::TrendChartCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SmartGlassCard(16, new QWidget, parent),
      viewModel_(viewModel),
      heading_(historyCardHeading("chart.xyaxis.line", {})),
      healthLegend_(vyra::vyraTextLabel({}, studioFont(StudioTextStyle::caption2), vyra::VyraGlassTokens::textSecondary())),
      temperatureLegend_(
          vyra::vyraTextLabel({}, studioFont(StudioTextStyle::caption2), vyra::VyraGlassTokens::textSecondary())),
      canvas_(new TrendChartCanvas),
      changeRow_(new QWidget),
      changes_(new QHBoxLayout(changeRow_)) {
    auto* header = new QHBoxLayout;
    header->addWidget(heading_, 1);
    header->setSpacing(12);
    for (const auto& [color, label] : {std::pair{SmartVisualStyle::accent(), healthLegend_},
                                       std::pair{SmartVisualStyle::secondaryAccent(), temperatureLegend_}}) {
        auto* entry = new QHBoxLayout;
        entry->setSpacing(4);
        entry->addWidget(new SmartDot(legendDotSide, studioColor(color)), 0, Qt::AlignVCenter);
        entry->addWidget(label, 0, Qt::AlignVCenter);
        header->addLayout(entry);
    }
    changes_->setContentsMargins(0, 0, 0, 0);
    changes_->setSpacing(14);

    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(header);
    column->addWidget(canvas_);
    column->addWidget(changeRow_);
    // The list deduces one type for its entries, so a signal added here needs the same signature
    // as the others. With the card as context, the connections end when it is destroyed.
    for (const auto signal : {&RedidIvuzuvViewModel::historyChanged, &RedidIvuzuvViewModel::selectionChanged,
                              &RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::languageChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    refresh();
}

void TrendChartCard::refresh() {
    const auto language = viewModel_.language();
    const auto text = qtTexts(language);
    const auto history = selectedDriveHistory(viewModel_);
    heading_->setText(text("Health % & Thermal Trend Graph", "Sağlık % ve Sıcaklık Trend Grafiği"));
    const auto series = trendSeriesNames(language);
    healthLegend_->setText(QString::fromStdString(series.health));
    temperatureLegend_->setText(QString::fromStdString(series.temperature));
    // The canvas gets at most trendChartSnapshotLimit snapshots, while the visibility below is
    // decided by the whole history.
    canvas_->setSnapshots(chartedSnapshots(history), language);

    // The change spans every stored snapshot of the drive, not only the charted ones.
    clearHistoryLayout(changes_);
    const auto delta = viewModel_.selectedDriveTrendDelta();
    changeRow_->setVisible(delta.has_value());
    if (delta) showChange(*delta);
    setVisible(!history.empty());
}

// Appends to changes_, so refresh() clears that layout first; otherwise each signal would add
// another set of labels.
void TrendChartCard::showChange(const HealthTrendDelta& delta) {
    const auto* drive = viewModel_.selectedDrive();
    // Without a selected drive both flags are true, and an unchanged value is written as "+0"
    // instead of a dash.
    const bool sectorsRead = drive == nullptr || drive->hasSectorCount();
    const bool healthRead = drive == nullptr || drive->measuredHealthScore().has_value();
    const auto row = trendChangeRow(delta, sectorsRead, healthRead, viewModel_.language());
    const auto bold = studioMonospacedFont(StudioTextStyle::caption, QFont::Bold);
    const auto plain = studioMonospacedFont(StudioTextStyle::caption);
    changes_->addWidget(historyLabel(row.health.text, bold, row.health.color));
    changes_->addWidget(historyLabel(row.badSectors.text, bold, row.badSectors.color));
    if (row.written) changes_->addWidget(historyLabel(row.written->text, plain, row.written->color));
    if (row.temperatureRange) {
        changes_->addWidget(historyLabel(row.temperatureRange->text, plain, row.temperatureRange->color));
    }
    // Takes up the remaining width, so the labels stay together at the leading edge however many
    // of them there are.
    changes_->addStretch(1);
}

}  // namespace drevon::app
