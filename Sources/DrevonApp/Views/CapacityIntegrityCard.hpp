#pragma once
// The integrity tab's fake-capacity card: writes seeded test blocks into the free space of the bench's volume,
// reads them back uncached and removes them; offers the amount, the volume and Start or Cancel, and shows the
// progress and the verdict.

#include "DrevonApp/Views/IntegrityTestCard.hpp"

namespace drevon::app {

class IntegrityProgressPanel;
class IntegrityResultPanel;
class IntegritySizePicker;
class IntegrityVolumeRow;
class RedidIvuzuvViewModel;

class CapacityIntegrityCard : public IntegrityTestCard {
public:
    explicit CapacityIntegrityCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    IntegritySizePicker* sizePicker() const { return sizePicker_; }
    IntegrityVolumeRow* volumeRow() const { return volumeRow_; }
    IntegrityProgressPanel* progressPanel() const { return progress_; }
    IntegrityResultPanel* resultPanel() const { return result_; }

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    IntegritySizePicker* sizePicker_;
    IntegrityVolumeRow* volumeRow_;
    IntegrityProgressPanel* progress_;
    IntegrityResultPanel* result_;
};

}  // namespace drevon::app
