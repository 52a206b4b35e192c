#pragma once
// Test results for the health report's sections, with outside texts that need escaping.

#include <cstdint>
#include <optional>
#include <string>

#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

namespace samples {

// A finished quick-zones scan of an external disk: four cells, one slow block and one bad block.
drevon::SurfaceScanSummary surfaceScan();
drevon::SurfaceBlockSample problematicBlock(std::int64_t index, std::uint64_t byteOffset,
                                            std::optional<std::int32_t> errnoCode, std::optional<std::string> filePath);
// A failed check of a volume named "Backups <2024>".
drevon::VolumeVerifyReport volumeVerify();
// A stress run from 41 °C to 58 °C that throttled.
drevon::ThermalStressResult thermalStress();
drevon::ProcessDiskIOItem writer(std::int32_t pid, const std::string& name);

}  // namespace samples
