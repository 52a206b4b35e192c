/*
 * Lays out a symbol, a title above four figures, and a verdict badge once, then refills those same
 * widgets on each setDiff. Wording and colours come from surfaceComparison; the comparison's
 * single colour becomes a faint fill, a stronger border, the symbol and the badge, while each
 * figure brings a colour of its own.
 */
#include "DrevonApp/Views/SurfaceComparisonStrip.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/StudioDates.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/SurfaceCardParts.hpp"

namespace drevon::app {

namespace {
// setDiff indexes the labels and the comparison's figures up to this count, so surfaceComparison
// has to supply at least four.
constexpr std::size_t figureCount = 4;
}  // namespace

// The symbol and the white text colours hold until the first setDiff, which replaces the symbol
// and fills the empty labels.
SurfaceComparisonStrip::SurfaceComparisonStrip(QWidget* parent)
    : SmartPlate(9, parent),
      symbol_(new SmartSymbolView("checkmark.seal.fill", 16, Qt::white)),
      title_(surfaceLabel(studioFont(StudioTextStyle::caption2, QFont::Bold), vyra::VyraColor::white(1), true)),
      verdict_(new SurfaceCapsuleBadge(8, 3)) {
    auto* figures = new QHBoxLayout;
    figures->setSpacing(12);
    for (std::size_t i = 0; i < figureCount; ++i) {
        figures_.push_back(
            surfaceLabel(studioMonospacedFont(StudioTextStyle::caption2, QFont::Bold), vyra::VyraColor::white(1)));
        figures->addWidget(figures_.back());
    }
    figures->addStretch(1);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addLayout(figures);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(verdict_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SurfaceComparisonStrip::setDiff(const SurfaceScanDiff& diff, vyra::VyraLanguage language) {
    // The previous scan's date is formatted here, because surfaceComparison takes it as finished
    // text.
    const auto comparison = surfaceComparison(diff, studioShortDateTime(diff.previousScanDate, language), language);
    setColors(studioColor(comparison.color, 0.1), studioColor(comparison.color, 0.32), 1);
    symbol_->setSymbol(comparison.symbol, studioColor(comparison.color));
    setSurfaceLabel(title_, comparison.title, vyra::VyraColor::white(1));
    for (std::size_t i = 0; i < figureCount; ++i) {
        setSurfaceLabel(figures_[i], comparison.figures[i].text, comparison.figures[i].color);
    }
    verdict_->setBadge(comparison.verdict, comparison.color, 0.2);
}

}  // namespace drevon::app
