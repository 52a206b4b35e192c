#pragma once
// The integrity tab's speed and thermal stress benchmark: uncached sequential and random reads and writes on a
// temporary file of the chosen size on the bench's volume while the drive's temperature is sampled. Offers the
// size, the volume and Start or Cancel, follows the run, and shows the last result as six tiles.

#include <array>

#include "DrevonApp/Views/IntegrityTestCard.hpp"

namespace drevon::app {

class IntegrityFigureTile;
class IntegrityProgressPanel;
class IntegritySizePicker;
class IntegrityVolumeRow;
class RedidIvuzuvViewModel;

class ThermalStressCard : public IntegrityTestCard {
public:
    static constexpr std::size_t tileCount = 6;

    explicit ThermalStressCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    IntegritySizePicker* sizePicker() const { return sizePicker_; }
    IntegrityVolumeRow* volumeRow() const { return volumeRow_; }
    IntegrityProgressPanel* progressPanel() const { return progress_; }
    QWidget* resultGrid() const { return results_; }
    const std::array<IntegrityFigureTile*, tileCount>& tiles() const { return tiles_; }

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    IntegritySizePicker* sizePicker_;
    IntegrityVolumeRow* volumeRow_;
    IntegrityProgressPanel* progress_;
    QWidget* results_;
    std::array<IntegrityFigureTile*, tileCount> tiles_{};
};

}  // namespace drevon::app
