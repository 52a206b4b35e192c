#pragma once
// A test card with the whole pattern: the size picker as its header control, then the volume row, the progress
// panel and the result panel. The card of each test gives their texts and values on every refresh; this class
// builds and wires the rows.

#include <QColor>

#include <cstdint>
#include <span>

#include "DrevonApp/ViewModels/IntegrityBenchState.hpp"
#include "DrevonApp/Views/IntegrityCardBinding.hpp"
#include "DrevonApp/Views/IntegrityTestCard.hpp"

namespace drevon::app {

class IntegrityProgressPanel;
class IntegrityResultPanel;
class IntegritySizePicker;
class IntegrityVolumeRow;
class RedidIvuzuvViewModel;

struct IntegrityVolumeTestSetup {
    std::span<const std::int64_t> sizeEntriesMB;
    int sizePickerWidth = 0;
    std::int64_t BenchSizes::*size = nullptr;
    IntegrityVolumeRowLook rowLook;
    IntegrityVolumeTest test = nullptr;
    BenchTest stoppable = BenchTest::consistency;
    QColor panelFill;
};

class IntegrityVolumeTestCard : public IntegrityTestCard {
public:
    IntegritySizePicker* sizePicker() const { return sizePicker_; }
    IntegrityVolumeRow* volumeRow() const { return volumeRow_; }
    IntegrityProgressPanel* progressPanel() const { return progress_; }
    IntegrityResultPanel* resultPanel() const { return result_; }

protected:
    // Calls refresh() whenever the bench, its volume, the drives, the selection or the language change; the card
    // calls it once itself when it is made.
    IntegrityVolumeTestCard(RedidIvuzuvViewModel& viewModel, const IntegrityVolumeTestSetup& setup, QWidget* parent);
    virtual void refresh() = 0;

    RedidIvuzuvViewModel& viewModel_;

private:
    IntegritySizePicker* sizePicker_;
    IntegrityVolumeRow* volumeRow_;
    IntegrityProgressPanel* progress_;
    IntegrityResultPanel* result_;
};

}  // namespace drevon::app
