#pragma once
// The health overview's telemetry cards of the selected drive, each shown only when its data exist: fault
// isolation, degradation watchdog, kernel I/O and USB bridge, the live I/O oscilloscope (for every drive),
// endurance what-if, APFS container, top writers (internal drives), Apple NAND and the NVMe health log. A hidden
// card takes no room. The cards follow the view model's signals and update in place.

#include <QWidget>

#include <utility>

#include "DrevonApp/Views/PresentedValue.hpp"
#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

class ApfsPartitionHealthCard;
class BaselineWatchdogCard;
class EnduranceForecastCard;
class FaultIsolationCard;
class KernelAndUsbBridgeCard;
class LiveIOOscilloscopeCard;
class NandArchitectureCard;
class NvmeDeepTelemetryCard;
class RedidIvuzuvViewModel;
class TopWritersCard;

class DriveTelemetryCardsView : public QWidget {
public:
    explicit DriveTelemetryCardsView(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    FaultIsolationCard* faultIsolationCard() const { return faultIsolation_; }
    BaselineWatchdogCard* baselineWatchdogCard() const { return watchdog_; }
    KernelAndUsbBridgeCard* kernelAndUsbBridgeCard() const { return kernel_; }
    LiveIOOscilloscopeCard* liveIOOscilloscopeCard() const { return oscilloscope_; }
    EnduranceForecastCard* enduranceForecastCard() const { return endurance_; }
    ApfsPartitionHealthCard* apfsPartitionHealthCard() const { return container_; }
    TopWritersCard* topWritersCard() const { return writers_; }
    NandArchitectureCard* nandArchitectureCard() const { return nand_; }
    NvmeDeepTelemetryCard* nvmeDeepTelemetryCard() const { return nvme_; }

private:
    void refreshAll();
    void refreshFaultIsolation();
    void refreshEndurance();

    RedidIvuzuvViewModel& viewModel_;
    FaultIsolationCard* faultIsolation_;
    BaselineWatchdogCard* watchdog_;
    KernelAndUsbBridgeCard* kernel_;
    LiveIOOscilloscopeCard* oscilloscope_;
    EnduranceForecastCard* endurance_;
    ApfsPartitionHealthCard* container_;
    TopWritersCard* writers_;
    NandArchitectureCard* nand_;
    NvmeDeepTelemetryCard* nvme_;
    // What the fault card shows, so that the bench's frequent updates rebuild it only when the analysis changed.
    PresentedValue<std::tuple<DriveFaultIsolationReport, vyra::VyraLanguage, bool>> presentedFaultIsolation_;
};

}  // namespace drevon::app
