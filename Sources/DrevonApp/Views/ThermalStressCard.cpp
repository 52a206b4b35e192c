/*
 * Lays out the benchmark's controls, progress and result tiles once, then redraws them all from
 * the view model's integrity bench whenever refresh() runs. The card keeps no copy of the bench
 * state: the size picker and the volume row act on the view model, and the outcome comes back
 * through followIntegrityBench(). Wording, number formats and tints come from
 * ThermalStressPresentation, so this code only decides what is shown and when.
 */
#include "DrevonApp/Views/ThermalStressCard.hpp"

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/IntegrityCardBinding.hpp"
#include "DrevonApp/Views/IntegrityFigureTile.hpp"
#include "DrevonApp/Views/IntegrityProgressPanel.hpp"
#include "DrevonApp/Views/IntegritySizePicker.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/ThermalStressPresentation.hpp"
#include "VyraKit/Design/VyraAdaptiveGridLayout.hpp"

namespace drevon::app {

namespace {

namespace presentation = ThermalStressPresentation;
constexpr int sizePickerWidth = 140;
constexpr int volumePickerMaximumWidth = 240;
constexpr double tileMinimumWidth = 155;
constexpr double tileSpacing = 10;

IntegrityFigureTileLook tileLook() {
    return {.titleFont = studioFont(StudioTextStyle::caption),
            .valueFont = vyra::vyraMonospacedFont(15, QFont::Bold),
            .padding = 12,
            .cornerRadius = 10,
            .spacing = 4};
}

}  // namespace

// The size setter writes BenchSizes::benchmarkSampleMB, the same field refresh() reads back, so
// the picker shows what the bench holds rather than a choice of its own. The view model is kept by
// reference and has to outlive the card.
ThermalStressCard::ThermalStressCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : IntegrityTestCard(parent),
      viewModel_(viewModel),
      sizePicker_(new IntegritySizePicker(
          {presentation::sampleSizeChoices.begin(), presentation::sampleSizeChoices.end()}, sizePickerWidth,
          integrityBenchSizeSetter(viewModel, &BenchSizes::benchmarkSampleMB))),
      volumeRow_(
          new IntegrityVolumeRow({.pickerMaximumWidth = volumePickerMaximumWidth, .startSymbol = "bolt.fill"},
                                 integrityVolumeRowActions(viewModel, &RedidIvuzuvViewModel::runThermalStressBenchmark,
                                                           BenchTest::benchmark))),
      progress_(new IntegrityProgressPanel(QColor::fromRgbF(1, 1, 1, 0.04))),
      results_(new QWidget) {
    auto* grid = new vyra::VyraAdaptiveGridLayout(tileMinimumWidth, tileSpacing, tileSpacing,
                                                  vyra::VyraAdaptiveGridLayout::Columns::atLeastMinimum, results_);
    grid->setContentsMargins(0, 0, 0, 0);
    // The tiles are created once, without text, and reused for each result. refresh() fills them
    // by index, so their order in the grid is the order of presentation::tiles().
    for (auto& tile : tiles_) {
        tile = new IntegrityFigureTile(tileLook());
        grid->addWidget(tile);
    }
    setHeaderControl(sizePicker_);
    addRow(volumeRow_);
    addRow(progress_);
    addRow(results_);
    followIntegrityBench(viewModel_, this, [this] { refresh(); });
    // Fills the card from the bench's present state, after every child that refresh() touches has
    // been created.
    refresh();
}

// Sets every part again from the current state instead of tracking what changed, so it can be
// called at any time and also picks up a new language.
void ThermalStressCard::refresh() {
    const auto language = viewModel_.language();
    const auto text = qtTexts(language);
    const auto& bench = viewModel_.integrityBench();
    const auto size = bench.sizes.benchmarkSampleMB;
    const bool running = bench.isRunningBenchmark;

    setTitle(qtText(presentation::title(language)));
    // The badge follows the chosen size: 256 gives the fast tier, 512 the medium one.
    setSpeedBadge(presentation::speedTier(size), language);
    setDescription(qtText(presentation::subtitle(language)));
    sizePicker_->update(qtText(presentation::sizePickerTitle(language)), size, !running);

    volumeRow_->showOffered(viewModel_, running, presentation::volumeWording(language),
                              qtText(presentation::startLabel(language)), text("Cancel", "İptal"));

    const auto& progress = bench.benchmarkProgress;
    // Both conditions are needed: before the first report there is nothing to draw, and a report
    // still held after the run has ended must not keep the panel on screen.
    progress_->setVisible(running && progress.has_value());
    if (progress) {
        // A pass without a speed yet gives an empty speed text, while its phase and fraction are
        // still shown.
        progress_->update(qtText(recordText(progress->phaseEN, progress->phaseTR, language)),
                          qtText(presentation::progressSpeed(*progress).value_or("")), progress->fraction,
                          studioColor(SmartVisualStyle::accent()));
    }

    const auto& result = bench.thermalStressResult;
    // Depends only on a result being present, not on the run, so an earlier result stays visible
    // during a new run for as long as the bench holds it.
    results_->setVisible(result.has_value());
    if (result) {
        const auto tiles = presentation::tiles(*result, language);
        // The loop is bounded by the card's tile array, not by the vector, so
        // presentation::tiles() must return at least tileCount entries or the index runs past its
        // end.
        for (std::size_t index = 0; index < tiles_.size(); ++index) {
            tiles_[index]->update(qtText(tiles[index].title), qtText(tiles[index].value), tiles[index].tint);
        }
    }
}

}  // namespace drevon::app
