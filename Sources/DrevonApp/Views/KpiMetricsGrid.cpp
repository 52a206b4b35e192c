/*
 * Shows the KPI tiles of the selected drive as a grid of small glass cards and keeps them current.
 * Four view model signals lead to one refresh, which computes the tiles as plain values and
 * rebuilds the widgets when those values differ from the ones presented. Tiles are never edited in
 * place: a change replaces the whole grid through the section slot, and a missing selection clears
 * it.
 */
#include "DrevonApp/Views/KpiMetricsGrid.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/HealthOverviewStyle.hpp"
#include "DrevonApp/Views/KpiMetricsPresentation.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraAdaptiveGridLayout.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

constexpr double tileMinimumWidth = 165;

// Builds one tile: a caption row with the tinted symbol and the title, and the value in bold
// monospaced type beneath. The card is returned without a parent, so the caller has to place it in
// a layout that takes it over.
QWidget* kpiCard(const KpiTile& tile) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* caption = new QHBoxLayout;
    caption->setSpacing(6);
    // The bold caption font serves to size the symbol; the title beside it uses the regular
    // weight.
    const auto symbolFont = studioFont(StudioTextStyle::caption, QFont::Bold);
    caption->addWidget(new SmartSymbolView(tile.symbol, QFontMetricsF(symbolFont).height(), vyra::toQColor(tile.tint)), 0,
                       Qt::AlignVCenter);
    auto* title = new SmartLineLabel(studioFont(StudioTextStyle::caption),
                                     vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    title->setText(qtText(tile.title));
    caption->addWidget(title, 1, Qt::AlignVCenter);
    column->addLayout(caption);
    column->addWidget(new vyra::VyraElidedLabel(qtText(tile.value), {.font = vyra::vyraMonospacedFont(15, QFont::Bold),
                                                                     .color = Qt::white,
                                                                     .elide = Qt::ElideRight,
                                                                     .maximumLines = 1,
                                                                     .minimumScale = 0.8}));
    return new SmartGlassCard(12, content);
}

}  // namespace

KpiMetricsGrid::KpiMetricsGrid(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SectionSlot(parent), viewModel_(viewModel) {
    // The loop deduces one type for the whole list, so a signal added here must have the same
    // signature as the others. Passing this as the context object ends the connections when the
    // grid is destroyed.
    for (const auto signal : {&RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::selectionChanged,
                              &RedidIvuzuvViewModel::languageChanged, &RedidIvuzuvViewModel::settingsChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    // The signals report later changes, so the first content has to be built here.
    refresh();
}

void KpiMetricsGrid::refresh() {
    const auto* drive = viewModel_.selectedDrive();
    auto tiles = drive ? std::optional(kpiTiles(*drive, viewModel_.settings(), viewModel_.language())) : std::nullopt;
    // Stops here when the tiles are unchanged, which spares the widgets a rebuild on signals that
    // do not affect them, such as a setting no tile uses. "No drive" is compared as well, as an
    // empty optional.
    if (!presented_.changesTo(tiles)) return;
    if (!tiles) {
        setContent(nullptr);
        return;
    }
    auto* grid = new QWidget;
    auto* layout = new vyra::VyraAdaptiveGridLayout(tileMinimumWidth, 10, 10,
                                                    // Never narrower than the widest tile asks, so long (Turkish) captions are not cut.
                                                    vyra::VyraAdaptiveGridLayout::Columns::atLeastWidestItem, grid);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto& tile : *tiles) {
        layout->addWidget(kpiCard(tile));
    }
    setContent(grid);
}

}  // namespace drevon::app
