/*
 * Turns the result, progress and samples of a sustained-write run into the texts, colours and
 * curve points of the cache-cliff card. The run's verdict steers most of the result: it picks the
 * look, and it decides whether a speed drop may count as a cliff of the drive. The curve's scale,
 * its points and the peak in its caption all come from peakMBps(), so they agree on the fastest
 * sample. Nothing is kept between calls.
 */
#include "DrevonApp/Views/CacheCliffPresentation.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "DrevonApp/Views/CapacityIntegrityCardPresentation.hpp"
#include "DrevonApp/Views/ChartScale.hpp"
#include "DrevonApp/Views/DataConsistencyCardPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app::CacheCliffPresentation {

namespace {

constexpr std::int64_t mediumFromMB = 1024;
constexpr std::int64_t slowFromMB = 2048;
constexpr double headroom = 1.12;
constexpr double smallestTopMBps = 50;
// Stands in for the peak when there is no finite sample, so the chart still gets a usable scale.
constexpr double emptyPeakMBps = 100;

// A stopped run's curve ends where the user stopped it, and a run too short to tell ends on its closing flush:
// their drops are no cliff found.
bool judgesTheDrive(const SustainedCacheProfileResult& result) {
    const auto verdict = result.verdict();
    return verdict != SustainedWriteVerdict::stopped && verdict != SustainedWriteVerdict::tooShort;
}

// Guards the warning colour of the cliff tile: a drop in a run that was stopped or too short must
// not turn it orange, even if hasCacheCliff() holds.
bool hasSteepCliff(const SustainedCacheProfileResult& result) {
    return judgesTheDrive(result) && result.hasCacheCliff();
}

// The Cache Cliff tile: where the speed fell and by how much, or the drop with what the run showed.
std::string cliffValue(const SustainedCacheProfileResult& result, vyra::VyraLanguage language) {
    const auto text = [language](std::string_view en, std::string_view tr) { return studioText(en, tr, language); };
    // Turkish puts the percent sign before the figure.
    const auto percent = fmt::format(fmt::runtime(text("-{:.0f}%", "-%{:.0f}")), result.dropPercent);
    // Without a burst there is no peak to fall from, so the word replaces the percentage in the
    // texts built from drop.
    const auto drop = result.hadNoBurst() ? text("None", "Yok") : percent;
    switch (result.verdict()) {
        case SustainedWriteVerdict::stopped: return drop;
        case SustainedWriteVerdict::tooShort: return drop + text(" (Too short)", " (Çok kısa)");
        // These three share the lines after the switch, where the offset decides the text. With
        // every verdict listed and no default, a compiler can warn when a new one is added.
        case SustainedWriteVerdict::thermal:
        case SustainedWriteVerdict::cliff:
        case SustainedWriteVerdict::steady: break;
    }
    // An offset of 512 with a drop of 63 gives "@512 MiB (-63%)" in English. Without an offset, a
    // steady run that dropped by 8 gives "-8% (Steady)".
    if (result.cacheCliffOffsetMB) {
        return fmt::format("@{:.0f} MiB ({})", *result.cacheCliffOffsetMB, percent);
    }
    return drop + text(" (Steady)", " (Dengeli)");
}

// The Burst Peak tile: none when the first writes ran slower than the tail, with the speed they ran at.
std::string burstValue(const SustainedCacheProfileResult& result, vyra::VyraLanguage language) {
    if (result.hadNoBurst()) {
        // fmt::runtime is needed because the format is picked by language while running and cannot
        // be checked at compile time. Both texts must therefore take the same arguments in the
        // same order.
        return fmt::format(fmt::runtime(studioText("None ({:.0f} MB/s first)", "Yok (ilk {:.0f} MB/s)", language)),
                           result.peakBurstMBps);
    }
    return fmt::format("{:.0f} MB/s", result.peakBurstMBps);
}

// The fastest sample's speed; 100 MB/s without samples.
double peakMBps(const std::vector<SustainedWriteSample>& samples) {
    // Starts empty instead of at 0, so the first finite sample sets the peak and "no finite
    // sample" stays distinct from a real speed of 0.
    std::optional<double> peak;
    for (const auto& sample : samples) {
        // A single infinite speed would otherwise become the peak and flatten the curve. NaN, 900
        // and 1100 give 1100.
        if (std::isfinite(sample.throughputMBps))
            peak = std::max(peak.value_or(sample.throughputMBps), sample.throughputMBps);
    }
    return peak.value_or(emptyPeakMBps);
}

}  // namespace

std::string title(vyra::VyraLanguage language) {
    return studioText("Sustained SLC Cache Cliff & Thermal Throttle Profiler",
                         "Sürdürülebilir SLC Önbellek Düşüşü (Cache Cliff) & Termal Kısma Testi", language);
}

std::string cleanUpTag(vyra::VyraLanguage language) {
    return studioText("AUTO-CLEAN .PART", "OTO-TEMİZLİK", language);
}

std::string description(vyra::VyraLanguage language) {
    return studioText(
        "Streams continuous uncached (O_DIRECT) 16 MiB incompressible writes to reveal when an SSD's fast "
        "pSLC burst cache saturates or thermal throttling cuts write speed — automatically deleting its scratch "
        "file.",
        "Sıkıştırılamayan sürekli 16 MiB önbelleksiz (O_DIRECT) yazım akışıyla SSD'nin hızlı pSLC tamponunun "
        "kaç MiB sonra düştüğünü ve termal kısmayı canlı grafikle ortaya çıkarır — bitince geçici dosyayı "
        "otomatik siler.",
        language);
}

std::string sizePickerTitle(vyra::VyraLanguage language) { return studioText("Stream", "Akış", language); }

std::string runLabel(vyra::VyraLanguage language) {
    return studioText("Profile SLC Cache Cliff", "SLC Önbellek Eğrisini Ölç", language);
}

// The fixed text of the fake-capacity card and the picker entries of the read-consistency card. The view model
// refuses a read-only volume, so the row has no tag for it.
IntegrityVolumeWording volumeWording(vyra::VyraLanguage language) {
    return {.fixedText = CapacityIntegrityCardPresentation::volumeWording(language).fixedText,
            .entryText = DataConsistencyCardPresentation::volumeWording(language).entryText,
            .writesToVolume = false};
}

ScanSpeedTier speedTier(std::int64_t streamMB) {
    // The higher limit has to be tested first, or 2048 would already return as medium. Of the
    // sizes the picker offers, 256 and 512 are fast, 1024 is medium and 2048 slow.
    if (streamMB >= slowFromMB) return ScanSpeedTier::slow;
    if (streamMB >= mediumFromMB) return ScanSpeedTier::medium;
    return ScanSpeedTier::fast;
}

std::string progressFigures(const SustainedCacheProfileProgress& progress) {
    const auto temperature =
        progress.currentTempCelsius ? fmt::format(" · {}°C", *progress.currentTempCelsius) : std::string();
    return fmt::format("{:.0f} MB/s{}", progress.currentMBps, temperature);
}

// The steady verdict leaves the switch for the return at the end, which also gives every path
// through the function a value.
VerdictLook verdictLook(const SustainedCacheProfileResult& result) {
    switch (result.verdict()) {
        case SustainedWriteVerdict::stopped: return {vyra::VyraGlassTokens::textSecondary(), "stop.fill"};
        case SustainedWriteVerdict::thermal: return {StudioColors::alertRed(), "flame.fill"};
        case SustainedWriteVerdict::cliff: return {StudioColors::orange(), "flame.fill"};
        // A run too short to tell says nothing of the drive either way.
        case SustainedWriteVerdict::tooShort:
            return {vyra::VyraGlassTokens::textSecondary(), "exclamationmark.triangle.fill"};
        case SustainedWriteVerdict::steady: break;
    }
    return {SmartVisualStyle::accent(), "checkmark.seal.fill"};
}

std::string verdict(const SustainedCacheProfileResult& result, vyra::VyraLanguage language) {
    return recordText(result.verdictEN(), result.verdictTR(), language);
}

std::vector<Tile> tiles(const SustainedCacheProfileResult& result, vyra::VyraLanguage language) {
    const auto& accent = SmartVisualStyle::accent();
    // Both temperatures are needed: 41 and 68 give "41°C → 68°C", while one of them alone shows a
    // dash, since it tells no change.
    const auto thermal = result.tempStartCelsius && result.tempPeakCelsius
                             ? fmt::format("{}°C → {}°C", *result.tempStartCelsius, *result.tempPeakCelsius)
                             : std::string("—");
    // The drop tile has three tints: orange for a cliff in a run that judges the drive, the accent
    // for such a run without one, and white for a run that was stopped or too short. The thermal
    // tile turns red by the verdict, not by the temperatures shown in it.
    return {
        {studioText("Burst Peak", "Tepe Hız (Burst)", language), burstValue(result, language), accent},
        {studioText("Sustained Tail", "Sürekli Hız (Tail)", language),
         fmt::format("{:.0f} MB/s", result.sustainedTailMBps), SmartVisualStyle::secondaryAccent()},
        {studioText("Cache Cliff / Drop", "Önbellek Düşüşü", language), cliffValue(result, language),
         hasSteepCliff(result) ? StudioColors::orange() : judgesTheDrive(result) ? accent : vyra::VyraColor::white(1)},
        {studioText("Thermal Shift", "Sıcaklık Değişimi", language), thermal,
         result.verdict() == SustainedWriteVerdict::thermal ? StudioColors::red() : vyra::VyraColor::white(1)},
    };
}

double curveTopMBps(const std::vector<SustainedWriteSample>& samples) {
    // A fastest sample of 2000 MB/s gives a top of 2240. One of 30 gives 33.6, which is raised to
    // 50 so that a slow drive's curve does not fill the chart. Without samples the top is 112.
    return std::max(peakMBps(samples) * headroom, smallestTopMBps);
}

std::string curveHeader(vyra::VyraLanguage language) {
    return studioText("Sustained Write Curve (MB/s over Written MiB)",
                         "Sürdürülebilir Yazma Eğrisi (Yazılan MiB'e Göre MB/s)", language);
}

std::string curveRange(const std::vector<SustainedWriteSample>& samples, vyra::VyraLanguage language) {
    // Takes the last sample's offset as the total, so the samples must be in the order they were
    // written. The check for an empty list must stay, because back() on one is undefined.
    const double written = samples.empty() ? 0 : samples.back().offsetMB;
    // Shows the peak itself, without the headroom of the chart's top: 1000 MB/s here belongs to a
    // curve that reaches up to 1120. An empty list reads "0 – 0 MiB · Peak 100 MB/s".
    return fmt::format(fmt::runtime(studioText("0 – {:.0f} MiB · Peak {:.0f} MB/s", "0 – {:.0f} MiB · Tepe {:.0f} MB/s",
                                               language)),
                       written, peakMBps(samples));
}

std::vector<QPointF> curvePoints(const std::vector<SustainedWriteSample>& samples, QSizeF canvas) {
    // For one sample or none the range ends at 1, as a range from 0 to 0 would have no width to
    // spread points over. Five samples give 0 to 4, which puts the third, index 2, halfway across.
    const double lastIndex = samples.size() > 1 ? static_cast<double>(samples.size() - 1) : 1;
    const ChartPlot plot(QRectF(QPointF(0, 0), canvas), 0, lastIndex, 0, curveTopMBps(samples));
    std::vector<QPointF> points;
    points.reserve(samples.size());
    // Places points by index and not by offsetMB, so samples taken at uneven distances still stand
    // evenly spaced. The result keeps the length and order of the samples.
    for (std::size_t index = 0; index < samples.size(); ++index) {
        points.push_back(plot.point(static_cast<double>(index), samples[index].throughputMBps));
    }
    return points;
}

}  // namespace drevon::app::CacheCliffPresentation
