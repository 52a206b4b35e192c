#pragma once
// The integrity tab's read-consistency card: reads existing files of the bench's volume twice, uncached, and
// compares their digests; offers the amount, the volume and Start or Stop, and shows the progress and the verdict.

#include "DrevonApp/Views/IntegrityTestCard.hpp"

namespace drevon::app {

class IntegrityProgressPanel;
class IntegrityResultPanel;
class IntegritySizePicker;
class IntegrityVolumeRow;
class RedidIvuzuvViewModel;

class DataConsistencyCard : public IntegrityTestCard {
public:
    explicit DataConsistencyCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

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
