/*
 * Presents a test's verdict on a plate, with one colour driving symbol, fill and outline. The
 * constructor lays out empty widgets, and each update replaces all their contents together, so
 * nothing of an earlier verdict stays behind. The texts and the symbol are read back from the
 * widgets, the colour from a copy kept here.
 */
#include "DrevonApp/Views/IntegrityResultPanel.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

namespace {
constexpr double symbolPoints = 15;  // the title font's size
}  // namespace

// The symbol view is sized by the line height that the font's metrics report, not by the bare
// point size.
IntegrityResultPanel::IntegrityResultPanel(QWidget* parent)
    : SmartPlate(10, parent),
      symbol_(new SmartSymbolView({}, QFontMetricsF(vyra::vyraSystemFont(symbolPoints, QFont::Normal)).height(), Qt::white)),
      verdict_(vyra::vyraTextLabel({}, studioFont(StudioTextStyle::caption, QFont::Bold), vyra::VyraColor::white(1))),
      figures_(vyra::vyraTextLabel({}, studioMonospacedFont(StudioTextStyle::caption2),
                                   vyra::VyraGlassTokens::textSecondary())) {
    verdict_->setWordWrap(true);
    figures_->setWordWrap(true);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(verdict_);
    texts->addWidget(figures_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    // The symbol is centred against both texts together; they take the remaining width and wrap in
    // it.
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void IntegrityResultPanel::update(std::string symbol, const QString& verdict, const QString& figures,
                                  const vyra::VyraColor& color) {
    color_ = color;
    symbol_->setSymbol(std::move(symbol), studioColor(color));
    verdict_->setText(verdict);
    figures_->setText(figures);
    // The plate takes the symbol's colour in two weaker strengths, 0.12 for the fill and 0.35 for
    // the outline, so the symbol stands out from both.
    setColors(studioColor(color, 0.12), studioColor(color, 0.35), 1);
}

const std::string& IntegrityResultPanel::symbol() const { return symbol_->symbol(); }

QString IntegrityResultPanel::verdict() const { return verdict_->text(); }

QString IntegrityResultPanel::figures() const { return figures_->text(); }

}  // namespace drevon::app
