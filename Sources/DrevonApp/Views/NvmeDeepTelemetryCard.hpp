#pragma once
// Further figures of the drive's NVMe SMART / health log: bytes read and controller busy time, the first four
// critical-warning bits as pills, and one chip per temperature sensor.

#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QLabel;

namespace drevon::app {

class TelemetryCardTitle;

class NvmeDeepTelemetryCard : public SmartGlassCard {
public:
    explicit NvmeDeepTelemetryCard(QWidget* parent = nullptr);

    void present(const NVMeExtendedTelemetry& nvme, vyra::VyraLanguage language);

private:
    TelemetryCardTitle* title_;
    QLabel* readAndBusy_;
    QWidget* flags_;
};

}  // namespace drevon::app
