#pragma once
// What the speed and thermal stress card shows: its texts, the speed badge of a sample size, the live speed of a
// progress report and the six tiles of a result.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "FerrowCore/Models/DiskBenchmarkModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app::ThermalStressPresentation {

// The sample sizes the picker offers, in MiB.
inline constexpr std::array<std::int64_t, 4> sampleSizeChoices{64, 128, 256, 512};

std::string title(vyra::VyraLanguage language);
std::string subtitle(vyra::VyraLanguage language);
std::string sizePickerTitle(vyra::VyraLanguage language);
std::string startLabel(vyra::VyraLanguage language);
// "Target Volume: " and the name, or the picker's names marked " (RO)"; a read-only volume is tagged.
IntegrityVolumeWording volumeWording(vyra::VyraLanguage language);

// Fast below 512 MiB, medium from there.
ScanSpeedTier speedTier(std::int64_t sampleMB);

// "%.0f MB/s" of the current pass; none while the pass has no speed yet.
std::optional<std::string> progressSpeed(const ferrow::DiskBenchmarkProgress& progress);

// "41° → 58°C"; "—" when the start or the peak is unknown.
std::string thermalDelta(std::optional<std::int64_t> startCelsius, std::optional<std::int64_t> peakCelsius);

struct Tile {
    std::string title;
    std::string value;
    vyra::VyraColor tint;

    bool operator==(const Tile&) const = default;
};
std::vector<Tile> tiles(const ThermalStressResult& result, vyra::VyraLanguage language);

}  // namespace drevon::app::ThermalStressPresentation
