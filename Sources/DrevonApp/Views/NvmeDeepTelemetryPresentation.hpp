#pragma once
// How the NVMe log card presents further figures of the drive's SMART / health log: bytes read and busy time,
// the first four critical-warning bits as pills, and one chip per temperature sensor.

#include <string>
#include <vector>

#include "DrevonApp/Views/TelemetryPresentation.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"

namespace drevon::app {

std::string nvmeCardTitle(vyra::VyraLanguage language);
std::string nvmeReadAndBusyText(const NVMeExtendedTelemetry& nvme, vyra::VyraLanguage language);

struct CriticalWarningPill {
    std::string label;
    bool isRaised = false;

    bool operator==(const CriticalWarningPill&) const = default;
};
// Bits 0 to 3, each always shown; its words and colours tell whether it is raised.
std::vector<CriticalWarningPill> criticalWarningPills(const NVMeCriticalWarningFlags& flags,
                                                      vyra::VyraLanguage language);

struct SensorChip {
    std::string text;
    vyra::VyraColor color;

    bool operator==(const SensorChip&) const = default;
};
// Amber from 55 °C, alert red from 68 °C, whatever the user's temperature settings.
std::vector<SensorChip> sensorChips(const NVMeExtendedTelemetry& nvme);

}  // namespace drevon::app
