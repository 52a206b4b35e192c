/*
 * Shows how a scan's cells are spread over the latency tiers: a badge with a swatch, name and
 * count for one tier, and a bar divided into coloured segments. Both take their tier colours from
 * the same style function, so a badge and its segment match. The badge gets its texts from
 * `setCount`; the bar stores its counts and works out the segment widths when it paints.
 */
#include "DrevonApp/Views/SurfaceTierWidgets.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/SurfaceCardParts.hpp"
#include "DrevonApp/Views/SurfaceResultPresentation.hpp"

namespace drevon::app {

namespace {

constexpr double swatchSide = 12;
constexpr double barHeight = 12;
constexpr double barPadding = 3;
constexpr double segmentGap = 2;

// A small rounded square in one tier's colour, fixed at construction.
class TierSwatch : public QWidget {
public:
    explicit TierSwatch(QColor color) : color_(color) { setFixedSize(swatchSide, swatchSide); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
    }

private:
    QColor color_;
};

}  // namespace

// The tier is set for the badge's lifetime; name and count stay without text until the first
// `setCount`. The stretch pushes the count to the right edge.
SurfaceTierBadge::SurfaceTierBadge(SurfaceLatencyTier tier, QWidget* parent)
    : SmartPlate(8, parent),
      tier_(tier),
      label_(surfaceLabel(studioFont(StudioTextStyle::caption2, QFont::Medium), vyra::VyraColor::white(0.86))),
      count_(surfaceLabel(studioMonospacedFont(StudioTextStyle::caption, QFont::Bold), vyra::VyraColor::white(1))) {
    setColors(studioColor(vyra::VyraColor::white(1), 0.045), Qt::transparent, 0);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 6, 9, 6);
    row->setSpacing(7);
    row->addWidget(new TierSwatch(studioColor(SmartVisualStyle::color(tier))));
    row->addWidget(label_);
    row->addStretch(1);
    row->addSpacing(2);
    row->addWidget(count_);
}

// Also renews the name, so a language change needs only another call with the same count.
void SurfaceTierBadge::setCount(std::int64_t count, vyra::VyraLanguage language) {
    setSurfaceLabel(label_, surfaceTierLabel(tier_, language), vyra::VyraColor::white(0.86));
    setSurfaceLabel(
        count_, std::to_string(count),
        isSurfaceBadgeCountTinted(tier_, count) ? SmartVisualStyle::color(tier_) : vyra::VyraColor::white(1));
}

SurfaceLatencyHistogram::SurfaceLatencyHistogram(QWidget* parent) : QWidget(parent) {
    // The bar plus its padding on both sides: 12 + 2 × 3 = 18 pixels.
    setFixedHeight(static_cast<int>(barHeight + 2 * barPadding));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SurfaceLatencyHistogram::setCounts(std::vector<SurfaceTierCount> counts, std::int64_t completedCells) {
    // The sizes are compared first because `std::equal` reads as many stored entries as there are
    // new ones; with fewer stored it would run past their end.
    if (counts.size() == counts_.size() && completedCells == completedCells_ &&
        std::equal(counts.begin(), counts.end(), counts_.begin(),
                   [](const auto& a, const auto& b) { return a.tier == b.tier && a.count == b.count; })) {
        return;
    }
    counts_ = std::move(counts);
    completedCells_ = completedCells;
    update();
}

// With no segments only the dark track is drawn.
void SurfaceLatencyHistogram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 82));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    const QRectF bar = QRectF(rect()).adjusted(barPadding, barPadding, -barPadding, -barPadding);
    // Keeps segments inside the track's padding, even where the widths and gaps together exceed
    // the bar.
    painter.setClipRect(bar);
    double x = bar.left();
    for (const auto& segment : surfaceHistogramSegments(counts_, completedCells_, bar.width())) {
        painter.setBrush(studioColor(SmartVisualStyle::color(segment.tier)));
        painter.drawRoundedRect(QRectF(x, bar.top(), segment.width, bar.height()), 3, 3);
        // Segments lie side by side in the order given: one starting at 3 with a width of 40 puts
        // the next at 45.
        x += segment.width + segmentGap;
    }
}

}  // namespace drevon::app
