/*
 * Builds nine telemetry cards in one column and decides, as the view model's signals arrive, which
 * of them show and with what data. The broad signals run a full refresh, while the fault analysis,
 * the what-if load and the live I/O have narrower paths that touch one card each. The view model
 * is read anew on every refresh and no drive pointer is kept between calls. A card's visibility is
 * settled first, and its data are handed over only when they exist.
 */
#include "DrevonApp/Views/DriveTelemetryCardsView.hpp"

#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ApfsPartitionHealthCard.hpp"
#include "DrevonApp/Views/BaselineWatchdogCard.hpp"
#include "DrevonApp/Views/EnduranceForecastCard.hpp"
#include "DrevonApp/Views/FaultIsolationCard.hpp"
#include "DrevonApp/Views/KernelAndUsbBridgeCard.hpp"
#include "DrevonApp/Views/LiveIOOscilloscopeCard.hpp"
#include "DrevonApp/Views/NandArchitectureCard.hpp"
#include "DrevonApp/Views/NvmeDeepTelemetryCard.hpp"
#include "DrevonApp/Views/TopWritersCard.hpp"

namespace drevon::app {

// The cards are created without a parent; adding them to the column, which is installed on this
// widget, makes them its children, so they are deleted with it.
DriveTelemetryCardsView::DriveTelemetryCardsView(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      faultIsolation_(new FaultIsolationCard(viewModel)),
      watchdog_(new BaselineWatchdogCard(viewModel)),
      kernel_(new KernelAndUsbBridgeCard),
      oscilloscope_(new LiveIOOscilloscopeCard(viewModel)),
      endurance_(new EnduranceForecastCard(viewModel)),
      container_(new ApfsPartitionHealthCard),
      writers_(new TopWritersCard(viewModel)),
      nand_(new NandArchitectureCard),
      nvme_(new NvmeDeepTelemetryCard) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The list's element type is spelled out because pointers to different card classes have no
    // common type to deduce. Its order is the order on screen, top to bottom.
    for (QWidget* card : std::initializer_list<QWidget*>{faultIsolation_, watchdog_, kernel_, oscilloscope_, endurance_,
                                                         container_, writers_, nand_, nvme_}) {
        column->addWidget(card);
    }

    // A new drive list, selection or language can alter any of the cards, so these three signals
    // refresh everything.
    for (const auto signal : {&RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::selectionChanged,
                              &RedidIvuzuvViewModel::languageChanged}) {
        connect(&viewModel_, signal, this, [this] { refreshAll(); });
    }
    // Surface scans, consistency checks and volume verifications feed the root-cause analysis.
    for (const auto signal : {&RedidIvuzuvViewModel::historyChanged, &RedidIvuzuvViewModel::integrityBenchChanged,
                              &RedidIvuzuvViewModel::rescueToolChanged}) {
        connect(&viewModel_, signal, this, [this] { refreshFaultIsolation(); });
    }
    // Moving the assumed daily load affects the forecast alone; the other eight cards are left as
    // they are.
    connect(&viewModel_, &RedidIvuzuvViewModel::whatIfDailyWriteChanged, this, [this] { refreshEndurance(); });
    connect(&viewModel_, &RedidIvuzuvViewModel::liveIOChanged, oscilloscope_, [this] { oscilloscope_->presentLive(); });
    // The signals report only later changes, so the present state has to be read once here.
    refreshAll();
}

void DriveTelemetryCardsView::refreshAll() {
    const auto* drive = viewModel_.selectedDrive();
    const auto language = viewModel_.language();
    refreshFaultIsolation();
    refreshEndurance();

    const auto delta = viewModel_.selectedDriveBaselineDelta();
    watchdog_->setVisible(delta.has_value());
    if (delta) {
        watchdog_->present(*delta, watchdogCountersRead(drive), language);
    }

    kernel_->setVisible(drive && (drive->kernelTelemetry || drive->usbBridge || drive->hardwareCapabilities));
    // isVisibleTo(this) repeats what setVisible just decided even while this view is not yet on
    // screen, when isVisible() would be false and the card would stay unfilled. A true answer also
    // implies a non-null drive, which makes the dereference valid; the container, writers and NVMe
    // cards rely on the same rule.
    if (kernel_->isVisibleTo(this)) kernel_->present(*drive, language);

    oscilloscope_->setVisible(drive != nullptr);
    if (drive) {
        oscilloscope_->present(viewModel_.shownDevicePath(drive->id), drive->hasKernelErrorCounters(), language);
    }

    container_->setVisible(drive && drive->partitionHealth);
    if (container_->isVisibleTo(this)) container_->present(*drive->partitionHealth, language);

    writers_->setVisible(drive && drive->physicalDisk.isInternal && !viewModel_.topDiskWriters().empty());
    if (writers_->isVisibleTo(this)) {
        writers_->present(viewModel_.topDiskWriters(), viewModel_.othersWritesDiscarded(),
                          viewModel_.diskWritersOwnProcessesOnly(), language);
    }

    // The architecture sits in an optional inside another optional, so each level is tested before
    // the next is read. The pointer refers into the drive's own data and is used only within this
    // call.
    const auto* nand = drive && drive->hardwareCapabilities && drive->hardwareCapabilities->nandArchitecture
                           ? &*drive->hardwareCapabilities->nandArchitecture
                           : nullptr;
    nand_->setVisible(nand != nullptr);
    if (nand) nand_->present(*nand, language);

    nvme_->setVisible(drive && drive->nvmeTelemetry);
    if (nvme_->isVisibleTo(this)) nvme_->present(*drive->nvmeTelemetry, language);
}

void DriveTelemetryCardsView::refreshFaultIsolation() {
    const auto* drive = viewModel_.selectedDrive();
    auto report = viewModel_.selectedDriveFaultIsolation();
    faultIsolation_->setVisible(report.has_value());
    const auto language = viewModel_.language();
    // The two null tests must precede changesTo, since its argument dereferences the report. Link
    // support is part of the compared value, so a change of it alone also presents the card again.
    if (!report || !drive || !presentedFaultIsolation_.changesTo({*report, language, viewModel_.pelorinTakesLinks()})) {
        return;
    }
    faultIsolation_->present(*report, drive->id, language);
}

// Runs from the full refresh and on every change of the what-if load; without a forecast the card
// is hidden and keeps its last texts.
void DriveTelemetryCardsView::refreshEndurance() {
    const auto forecast = viewModel_.selectedDriveEnduranceForecast();
    endurance_->setVisible(forecast.has_value());
    if (forecast) endurance_->present(*forecast, viewModel_.language());
}

}  // namespace drevon::app
