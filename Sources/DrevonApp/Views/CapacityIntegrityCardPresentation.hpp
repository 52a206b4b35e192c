#pragma once
// What the fake-capacity card shows, without widgets: its badge by size, how its volume row names a volume, and
// its progress and result lines.

#include <cstdint>
#include <string>

#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

namespace drevon::app::CapacityIntegrityCardPresentation {

inline constexpr std::int64_t sizeEntriesMB[] = {32, 64, 256, 1024};

// fast below 256 MiB, medium below 1024, slow from there.
ScanSpeedTier speedTier(std::int64_t sizeMB);
IntegrityVolumeWording volumeWording(vyra::VyraLanguage language);
// "412 MB/s · Corrupt: 0"
std::string progressFigures(const CapacityVerifyProgress& progress, vyra::VyraLanguage language);
// English in every language.
std::string resultFigures(const CapacityVerifyResult& result, vyra::VyraLanguage language);
std::string resultSymbol(const CapacityVerifyResult& result);

}  // namespace drevon::app::CapacityIntegrityCardPresentation
