#pragma once
// What the system reports about a drive without administrator rights: the kernel driver's error, retry, latency
// and traffic counters, the facts of the USB bridge in front of an external drive, and the drive's block
// geometry, partition scheme and supported features. Each part shows only when the report carries it.

#include <optional>
#include <tuple>

#include "DrevonApp/Views/PresentedValue.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QLabel;
class QLayout;

namespace drevon::app {

class SmartPlate;
class TelemetryCardTitle;

class KernelAndUsbBridgeCard : public SmartGlassCard {
public:
    explicit KernelAndUsbBridgeCard(QWidget* parent = nullptr);

    void present(const DriveDiagnosticReport& report, vyra::VyraLanguage language);

private:
    TelemetryCardTitle* title_;
    SmartPlate* linkChip_;
    QLabel* linkText_;
    QWidget* kernelCells_;
    QWidget* usbChips_;
    QWidget* hardwareChips_;
    PresentedValue<std::tuple<std::optional<KernelDriverTelemetry>, std::optional<USBBridgeTelemetry>,
                              std::optional<DriveHardwareCapabilities>, DriveMediumKind, vyra::VyraLanguage>>
        presented_;
};

}  // namespace drevon::app
