#pragma once
// Realistic drive-report parts for the model tests: every optional field filled, so a test can
// clear just the ones it is about.

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"

namespace samples {

drevon::SmartAttributeItem ataAttribute(drevon::SmartAttributeSeverity severity);
drevon::FailurePredictionAlert alert(drevon::SmartAttributeSeverity severity);
drevon::NVMeExtendedTelemetry nvmeTelemetry();
ferrow::PhysicalDiskInfo internalDisk();
// An NVMe report with every optional section present.
drevon::DriveDiagnosticReport fullReport();
// The same drive with every optional field absent.
drevon::DriveDiagnosticReport bareReport();

}  // namespace samples
