/*
 * Shows a drive's NAND details as a title with chips, a grid of small tiles and a footer line. The
 * constructor builds only the empty frame; present fills it and may be called again for another
 * drive or language.
 */
#include "DrevonApp/Views/NandArchitectureCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/Views/MiniTelemetryCell.hpp"
#include "DrevonApp/Views/NandArchitecturePresentation.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TelemetryCardParts.hpp"
#include "VyraKit/Design/VyraAdaptiveGridLayout.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

NandArchitectureCard::NandArchitectureCard(QWidget* parent) : SmartGlassCard(14, new QWidget, parent) {
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    title_ = new TelemetryCardTitle("cpu.fill");
    header->addWidget(title_, 1);
    chips_ = metaChipFlow(6);
    header->addWidget(chips_, 0, Qt::AlignTop);
    column->addLayout(header);
    cells_ = new QWidget;
    auto* grid =
        new vyra::VyraAdaptiveGridLayout(155, 8, 8, vyra::VyraAdaptiveGridLayout::Columns::atLeastMinimum, cells_);
    grid->setContentsMargins(0, 0, 0, 0);
    column->addWidget(cells_);
    footer_ = telemetryLabel(vyra::vyraMonospacedFont(10, QFont::Normal),
                             vyra::toQColor(vyra::VyraGlassTokens::textSecondary()), true);
    column->addWidget(footer_);
}

// Takes everything from the arguments and keeps neither, so a language change needs a new call
// with the same data.
void NandArchitectureCard::present(const AppleNANDArchitecture& nand, vyra::VyraLanguage language) {
    title_->setText(nandCardTitle(language));
    const auto chips = nandHeaderChips(nand);
    fillMetaChipFlow(chips_, chips);
    // A hidden widget takes no room in its layout, so without chips the title has the whole
    // header.
    chips_->setVisible(!chips.empty());
    // The tiles are made anew on each call; without clearing first, those of the last call would
    // stay in the grid beside them.
    clearLayout(cells_->layout());
    for (const auto& cell : nandCells(nand, language)) {
        addMiniTelemetryCell(*cells_->layout(), new MiniTelemetryCell(cell));
    }
    const auto footer = nandFooter(nand, language);
    // Without a footer the label is hidden and its text emptied, so no line of an earlier drive
    // remains.
    footer_->setVisible(footer.has_value());
    footer_->setText(QString::fromStdString(footer.value_or("")));
}

}  // namespace drevon::app
