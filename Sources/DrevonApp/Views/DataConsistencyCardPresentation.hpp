#pragma once
// What the read-consistency card shows, without widgets: its badge by size, how its volume row names a volume,
// and its progress and result lines.

#include <cstdint>
#include <string>

#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

namespace drevon::app::DataConsistencyCardPresentation {

inline constexpr std::int64_t sizeEntriesMB[] = {32, 64, 256, 512};

// fast below 256 MiB, medium from there.
ScanSpeedTier speedTier(std::int64_t sizeMB);
IntegrityVolumeWording volumeWording(vyra::VyraLanguage language);
// "1.2 GB · Mismatch: 0"
std::string progressFigures(const DataConsistencyProgress& progress, vyra::VyraLanguage language);
// The file being read; none when there is none.
std::optional<std::string> progressFileLine(const DataConsistencyProgress& progress);
// The two speeds, a pass a cache served marked, then the bytes, blocks and mismatches.
std::string resultFigures(const DataConsistencyResult& result, vyra::VyraLanguage language);
std::string resultSymbol(const DataConsistencyResult& result);

}  // namespace drevon::app::DataConsistencyCardPresentation
