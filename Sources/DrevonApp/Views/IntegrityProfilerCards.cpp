/*
 * Builds two cards that run a profile on the active volume, one of random seeks and one of
 * sustained writes, and show its progress and result. Each constructor makes the widgets, stacks
 * them as rows, subscribes refresh to the view model and calls it once. After that a view model
 * change runs refresh, which reads the language and bench state and updates the widgets,
 * rebuilding only the seek tiles. User actions go back through the callbacks made in the card
 * binding.
 */
#include "DrevonApp/Views/IntegrityProfilerCards.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/CacheCliffPresentation.hpp"
#include "DrevonApp/Views/IntegrityCardBinding.hpp"
#include "DrevonApp/Views/IntegrityFigureTile.hpp"
#include "DrevonApp/Views/IntegrityProgressPanel.hpp"
#include "DrevonApp/Views/IntegritySizePicker.hpp"
#include "DrevonApp/Views/ProfilerCharts.hpp"
#include "DrevonApp/Views/RandomSeekPresentation.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraAdaptiveGridLayout.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

namespace {

constexpr int volumePickerMaximumWidth = 250;
constexpr int streamPickerWidth = 140;
constexpr int resultSpacing = 10;
constexpr double tileSpacing = 8;
constexpr double seekTileMinimumWidth = 155;
constexpr double cacheTileMinimumWidth = 150;
// Despite the names, these two size the verdict row's symbol and the average latency figure in a
// seek tile.
constexpr double titleSymbolSide = 18;
constexpr double titlePoints = 15;

// Groups the parts of a result under one widget, so a card hides or shows them with a single
// setVisible call. The column takes ownership of the parts.
QWidget* resultColumn(std::initializer_list<QWidget*> parts) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(resultSpacing);
    for (auto* part : parts) layout->addWidget(part);
    return column;
}

// The grid comes back empty; callers add tiles through its layout().
QWidget* tileGrid(double minimumWidth) {
    auto* grid = new QWidget;
    auto* layout = new vyra::VyraAdaptiveGridLayout(minimumWidth, tileSpacing, tileSpacing,
                                                    vyra::VyraAdaptiveGridLayout::Columns::atLeastMinimum, grid);
    layout->setContentsMargins(0, 0, 0, 0);
    return grid;
}

// One read size: its label and rate, its average latency, and its 99th percentile and throughput.
QWidget* seekTierTile(const RandomSeekTierSample& tier) {
    // The texts are set once here. The tile has no update method, so showTiers replaces it when
    // the figures change.
    const auto texts = RandomSeekPresentation::tileTexts(tier);
    auto* tile = new SmartPlate(9);
    tile->setColors(QColor::fromRgbF(1, 1, 1, 0.045), Qt::transparent, 0);
    auto* label = new SmartLineLabel(studioFont(StudioTextStyle::caption, QFont::Bold),
                                     studioColor(RandomSeekPresentation::blockColor(tier.blockSizeLabel)));
    label->setText(qtText(tier.blockSizeLabel));
    auto* iops = new SmartLineLabel(studioMonospacedFont(StudioTextStyle::caption2, QFont::Bold),
                                    QColor::fromRgbF(1, 1, 1, 0.85));
    iops->setText(qtText(texts.iops));
    auto* average = new SmartLineLabel(vyra::vyraMonospacedFont(titlePoints, QFont::Bold), Qt::white);
    average->setText(qtText(texts.average));
    auto* detail = new SmartLineLabel(vyra::vyraMonospacedFont(10, QFont::Normal),
                                      vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    detail->setText(qtText(texts.detail));

    auto* top = new QHBoxLayout;
    // The size label takes the spare width, which pushes the rate to the right edge.
    top->addWidget(label, 1, Qt::AlignVCenter);
    top->addWidget(iops, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(3);
    column->addLayout(top);
    column->addWidget(average);
    column->addWidget(detail);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return tile;
}

// Shared by all the cache card's tiles; padding, radius and spacing repeat the values seekTierTile
// uses, so the two grids look alike.
IntegrityFigureTileLook cacheTileLook() {
    return {.titleFont = studioFont(StudioTextStyle::caption2),
            .valueFont = studioMonospacedFont(StudioTextStyle::subheadline, QFont::Bold),
            .padding = 10,
            .cornerRadius = 9,
            .spacing = 3};
}

}  // namespace

ProfilerVerdictRow::ProfilerVerdictRow(QWidget* parent)
    : QWidget(parent),
      plate_(new SmartPlate(9)),
      symbol_(new SmartSymbolView("checkmark.seal.fill", titleSymbolSide, Qt::white)),
      verdict_(vyra::vyraTextLabel({}, studioFont(StudioTextStyle::caption, QFont::Bold), vyra::VyraColor::white(1))) {
    // A long verdict wraps onto more lines instead of widening the card.
    verdict_->setWordWrap(true);
    auto* row = new QHBoxLayout(plate_);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(verdict_, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(plate_);
}

// One colour serves twice: at full strength on the symbol and at 0.12 opacity on the plate. The
// verdict text stays white.
void ProfilerVerdictRow::update(const std::string& symbol, const QString& verdict, const vyra::VyraColor& color) {
    symbol_->setSymbol(symbol, studioColor(color));
    verdict_->setText(verdict);
    plate_->setColors(studioColor(color, 0.12), Qt::transparent, 0);
}

QString ProfilerVerdictRow::verdict() const { return verdict_->text(); }

RandomSeekProfilerCard::RandomSeekProfilerCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : IntegrityTestCard(parent),
      viewModel_(viewModel),
      volumeRow_(new IntegrityVolumeRow(
          {.pickerMaximumWidth = volumePickerMaximumWidth, .startSymbol = "dot.radiowaves.left.and.right"},
          integrityVolumeRowActions(viewModel, &RedidIvuzuvViewModel::runRandomSeekProfile, BenchTest::seekProfile))),
      progress_(new IntegrityProgressPanel(studioColor(SmartVisualStyle::accent(), 0.09))),
      verdict_(new ProfilerVerdictRow),
      tiles_(tileGrid(seekTileMinimumWidth)),
      scatter_(new SeekScatterPlot) {
    // Assigned here and not in the initializer list because it is built from widgets the list
    // creates.
    result_ = resultColumn({verdict_, tiles_, scatter_});
    addRow(volumeRow_);
    addRow(progress_);
    addRow(result_);
    followIntegrityBench(viewModel_, this, [this] { refresh(); });
    // The signals report only later changes, so this call fills the card the first time. It must
    // stay last, since refresh uses all the widgets above, including result_.
    refresh();
}

void RandomSeekProfilerCard::refresh() {
    namespace presentation = RandomSeekPresentation;
    // The language is read again on each refresh and all texts are set anew, because a language
    // change arrives through this same method.
    const auto language = viewModel_.language();
    const auto text = qtTexts(language);
    const auto& bench = viewModel_.integrityBench();
    const bool running = bench.isProfilingRandomSeek;

    setTitle(qtText(presentation::title(language)));
    setTag(qtText(presentation::readOnlyTag(language)), SmartVisualStyle::accent());
    setSpeedBadge(ScanSpeedTier::veryFast, language, presentation::durationHint(language));
    setDescription(qtText(presentation::description(language)));

    volumeRow_->showOffered(viewModel_, running, presentation::volumeWording(language),
                              qtText(presentation::runLabel(language)), text("Stop", "Durdur"));

    const auto& progress = bench.randomSeekProgress;
    // Both conditions are needed: a run that has not reported progress yet shows no panel, and
    // neither does progress without a run.
    progress_->setVisible(running && progress.has_value());
    // Guards the dereferences below. The panel is updated even while hidden.
    if (progress) {
        progress_->update(qtText(recordText(progress->phaseEN, progress->phaseTR, language)),
                          qtText(presentation::progressFigures(*progress)), progress->fraction,
                          studioColor(SmartVisualStyle::accent()));
    }

    const auto& result = bench.randomSeekResult;
    result_->setVisible(result.has_value());
    // Without a result the old verdict, tiles and plot keep their contents, hidden with result_.
    // They are rewritten before they matter again, when the next result arrives.
    if (!result) return;
    const auto look = presentation::verdictLook(*result);
    verdict_->update(look.symbol, qtText(presentation::verdict(*result, language)), look.color);
    showTiers(result->tiers);
    // The plot is handed the current points and language even when it is hidden.
    scatter_->setVisible(!result->scatterPoints.empty());
    scatter_->setPoints(result->scatterPoints, language);
}

// The tiles change only with a new result, not with every refresh.
void RandomSeekProfilerCard::showTiers(const std::vector<RandomSeekTierSample>& tiers) {
    // Also covers the first call with no tiers, since shownTiers_ starts empty and there is
    // nothing to build. Without this check, each progress change during a run would rebuild the
    // tiles of the result on display.
    if (tiers == shownTiers_) return;
    shownTiers_ = tiers;
    auto* layout = tiles_->layout();
    // takeAt only detaches the item, so the tile and its layout item are deleted separately. The
    // loop ends when the layout returns null.
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Tiles follow the order of the tiers, one for each.
    for (const auto& tier : tiers) layout->addWidget(seekTierTile(tier));
}

SustainedCacheProfilerCard::SustainedCacheProfilerCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : IntegrityTestCard(parent),
      viewModel_(viewModel),
      sizePicker_(new IntegritySizePicker(
          {CacheCliffPresentation::streamSizeChoices.begin(), CacheCliffPresentation::streamSizeChoices.end()},
          streamPickerWidth, integrityBenchSizeSetter(viewModel, &BenchSizes::slcProfileSizeMB))),
      volumeRow_(new IntegrityVolumeRow(
          {.pickerMaximumWidth = volumePickerMaximumWidth, .startSymbol = "chart.line.uptrend.xyaxis"},
          integrityVolumeRowActions(viewModel, &RedidIvuzuvViewModel::runSustainedCacheProfile,
                                    BenchTest::cacheProfile))),
      progress_(new IntegrityProgressPanel(studioColor(SmartVisualStyle::accent(), 0.09))),
      verdict_(new ProfilerVerdictRow),
      curve_(new SustainedWriteCurve) {
    auto* grid = tileGrid(cacheTileMinimumWidth);
    // The reference matters: it stores each new tile in tiles_, where refresh finds it by index.
    // Unlike the seek tiles, these are made once and updated in place, because their number is
    // fixed.
    for (auto& tile : tiles_) {
        tile = new IntegrityFigureTile(cacheTileLook());
        grid->layout()->addWidget(tile);
    }
    // The grid needs no member of its own; the card reaches its tiles through tiles_ and hides
    // them through result_.
    result_ = resultColumn({verdict_, grid, curve_});
    setHeaderControl(sizePicker_);
    addRow(volumeRow_);
    addRow(progress_);
    addRow(result_);
    followIntegrityBench(viewModel_, this, [this] { refresh(); });
    refresh();
}

// Follows the same steps as the seek card's refresh, with the stream size added. Picking a size
// writes it to the bench, and the bench's change signal brings it back here to update the picker
// and the speed badge.
void SustainedCacheProfilerCard::refresh() {
    namespace presentation = CacheCliffPresentation;
    const auto language = viewModel_.language();
    const auto text = qtTexts(language);
    const auto& bench = viewModel_.integrityBench();
    // The size comes from the bench, not from the picker, so the bench remains the one source of
    // the chosen value.
    const auto size = bench.sizes.slcProfileSizeMB;
    const bool running = bench.isProfilingSLCCache;

    setTitle(qtText(presentation::title(language)));
    setTag(qtText(presentation::cleanUpTag(language)), SmartVisualStyle::secondaryAccent());
    setSpeedBadge(presentation::speedTier(size), language);
    setDescription(qtText(presentation::description(language)));
    // The last argument is false during a run, when the size is not meant to change.
    sizePicker_->update(qtText(presentation::sizePickerTitle(language)), size, !running);

    volumeRow_->showOffered(viewModel_, running, presentation::volumeWording(language),
                              qtText(presentation::runLabel(language)), text("Cancel", "İptal"));

    const auto& progress = bench.slcProfileProgress;
    progress_->setVisible(running && progress.has_value());
    if (progress) {
        progress_->update(qtText(recordText(progress->phaseEN, progress->phaseTR, language)),
                          qtText(presentation::progressFigures(*progress)), progress->fraction,
                          studioColor(SmartVisualStyle::accent()));
    }

    const auto& result = bench.slcProfileResult;
    result_->setVisible(result.has_value());
    // Everything below dereferences the result, so it must stay after this check.
    if (!result) return;
    const auto look = presentation::verdictLook(*result);
    verdict_->update(look.symbol, qtText(presentation::verdict(*result, language)), look.color);
    const auto figures = presentation::tiles(*result, language);
    // The loop is bounded by tiles_, so presentation::tiles has to supply at least that many
    // figures, in the order they should appear.
    for (std::size_t index = 0; index < tiles_.size(); ++index) {
        tiles_[index]->update(qtText(figures[index].title), qtText(figures[index].value), figures[index].tint);
    }
    // A curve needs two points to draw a line: a result with one sample shows its verdict and
    // tiles but no curve.
    curve_->setVisible(result->samples.size() >= 2);
    // The curve gets the verdict's colour, so both parts of the result match.
    curve_->setSamples(result->samples, look.color, language);
}

}  // namespace drevon::app
