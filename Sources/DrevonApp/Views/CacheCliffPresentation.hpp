#pragma once
// What the cache-cliff profiler card shows: its texts, the speed badge of a stream size, the verdict's colour and
// symbol, the four tiles and the scale and points of the sustained-write curve.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <QPointF>
#include <QSizeF>

#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonCore/Models/ProfilerModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app::CacheCliffPresentation {

// The stream sizes the picker offers, in MiB.
inline constexpr std::array<std::int64_t, 4> streamSizeChoices{256, 512, 1024, 2048};

std::string title(vyra::VyraLanguage language);
std::string cleanUpTag(vyra::VyraLanguage language);
std::string description(vyra::VyraLanguage language);
std::string sizePickerTitle(vyra::VyraLanguage language);
std::string runLabel(vyra::VyraLanguage language);
// "Target Free Space: " with the name and its free space, or the picker's names marked " (RO)".
IntegrityVolumeWording volumeWording(vyra::VyraLanguage language);

// Slow from 2048 MiB, medium from 1024 MiB, fast below.
ScanSpeedTier speedTier(std::int64_t streamMB);

// "%.0f MB/s", then " · 47°C" when the drive told its temperature.
std::string progressFigures(const SustainedCacheProfileProgress& progress);

struct VerdictLook {
    vyra::VyraColor color;
    std::string symbol;

    bool operator==(const VerdictLook&) const = default;
};
// The look of the run's verdict: a stopped run, one too short to tell and a busy disk's in grey; throttling in red,
// a cliff of 30 % or more in orange; otherwise the write was steady enough.
VerdictLook verdictLook(const SustainedCacheProfileResult& result);
std::string verdict(const SustainedCacheProfileResult& result, vyra::VyraLanguage language);

struct Tile {
    std::string title;
    std::string value;
    vyra::VyraColor tint;

    bool operator==(const Tile&) const = default;
};
std::vector<Tile> tiles(const SustainedCacheProfileResult& result, vyra::VyraLanguage language);

// The speed at the top of the curve: 1.12 times the fastest sample, at least 50 MB/s. Speeds that are not finite
// take no part.
double curveTopMBps(const std::vector<SustainedWriteSample>& samples);
std::string curveHeader(vyra::VyraLanguage language);
// "0 – 512 MiB · Peak 1830 MB/s": the data written by the last sample and the fastest sample.
std::string curveRange(const std::vector<SustainedWriteSample>& samples, vyra::VyraLanguage language);
// One point per sample, spread evenly from the left edge to the right edge by its place in the list.
std::vector<QPointF> curvePoints(const std::vector<SustainedWriteSample>& samples, QSizeF canvas);

}  // namespace drevon::app::CacheCliffPresentation
