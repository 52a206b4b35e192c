/*
 * Builds the widgets shared by the volume-based test cards and wires them to the view model. User
 * input leaves through the size setter and the row actions made here; bench changes come back
 * through the refresh callback, in which the derived card fills the widgets.
 */
#include "DrevonApp/Views/IntegrityVolumeTestCard.hpp"

#include "DrevonApp/Views/IntegrityProgressPanel.hpp"
#include "DrevonApp/Views/IntegrityResultPanel.hpp"
#include "DrevonApp/Views/IntegritySizePicker.hpp"
#include "DrevonApp/Views/IntegrityVolumeRow.hpp"

namespace drevon::app {

// The four widgets exist before followIntegrityBench is called, so the first refresh() can already
// fill them.
IntegrityVolumeTestCard::IntegrityVolumeTestCard(RedidIvuzuvViewModel& viewModel, const IntegrityVolumeTestSetup& setup,
                                                 QWidget* parent)
    : IntegrityTestCard(parent),
      viewModel_(viewModel),
      sizePicker_(new IntegritySizePicker({setup.sizeEntriesMB.begin(), setup.sizeEntriesMB.end()}, setup.sizePickerWidth,
                                          integrityBenchSizeSetter(viewModel, setup.size))),
      volumeRow_(new IntegrityVolumeRow(setup.rowLook, integrityVolumeRowActions(viewModel, setup.test, setup.stoppable))),
      progress_(new IntegrityProgressPanel(setup.panelFill)),
      result_(new IntegrityResultPanel) {
    setHeaderControl(sizePicker_);
    addRow(volumeRow_);
    addRow(progress_);
    addRow(result_);
    // Virtual: reached only once the card of the test is made.
    followIntegrityBench(viewModel_, this, [this] { refresh(); });
}

}  // namespace drevon::app
