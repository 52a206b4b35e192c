#pragma once
// Realistic drive-report parts for the model tests: every optional field filled, so a test can
// clear just the ones it is about.

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"

namespace samples {

drevon::SmartAttributeItem ataAttribute(drevon::SmartAttributeSeverity severity);
drevon::FailurePredictionAlert alert(drevon::SmartAttributeSeverity severity);
drevon::NVMeExtendedTelemetry nvmeTelemetry();

}  // namespace samples
