#pragma once
// The identities of notified drive states. A critical drive is notified again when the set of its critical
// warnings changes; a degrading drive when its new bad sectors, new kernel errors or health change does.

#include <string>

#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"

namespace drevon::app {

// "crit-", the report id, "-" and the ids of its critical warnings in ascending order, joined with ",".
std::string criticalAlertSignature(const DriveDiagnosticReport& report);
// "deg-", the report id, "-" and the new bad sectors, new kernel errors and health change, joined with "-".
std::string degradationAlertSignature(const std::string& reportID, const DriveBaselineDelta& delta);
// What every degradation signature of the drive begins with; the closing "-" keeps disk1 from matching disk10.
std::string degradationSignaturePrefix(const std::string& reportID);

}  // namespace drevon::app
