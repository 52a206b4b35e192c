#pragma once
// Where the write tests read a drive's temperature: the NVMe health log of the drive under test.
// Tests hand in their own telemetry.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"

namespace drevon {

using NVMeTelemetrySource = std::function<std::vector<NVMeExtendedTelemetry>()>;

// Reads every NVMe controller through the native reader, afresh on each call.
NVMeTelemetrySource nativeNVMeTelemetry();

// The composite temperature of the record for that whole disk; none without a name or a matching
// record, so another drive's heat is never taken for the tested one's.
std::optional<std::int64_t> temperatureOfDisk(const NVMeTelemetrySource& source,
                                              const std::optional<std::string>& bsdName);

}  // namespace drevon
