/*
 * Supplies what the random-seek card displays: fixed texts in two languages, formatted figures,
 * colours, and the geometry of the latency scatter. For the plot, scatterTopMs first picks the top
 * of the scale from the points; that value then goes to scatterAxisLabel for the label and to
 * scatterPosition for each dot. All three must get the same value, or the label would not fit the
 * drawing. Nothing is stored between calls.
 */
#include "DrevonApp/Views/RandomSeekPresentation.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "DrevonApp/Views/ChartScale.hpp"
#include "DrevonApp/Views/DataConsistencyCardPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"

namespace drevon::app::RandomSeekPresentation {

namespace {

// One read in this many is left out of the plot's scale.
constexpr std::size_t outlierShare = 25;
// Space above the slowest read that counts for the scale, so that its dot stays clear of the top
// line.
constexpr double headroom = 1.2;
constexpr double smallestTopMs = 1.0;
constexpr double emptyTopMs = 6.0;

}  // namespace

std::string title(vyra::VyraLanguage language) {
    return studioText("Multi-Block Random Access & Seek-Time Profiler",
                         "Çoklu Blok Rastgele Erişim & Kafa Arama Profilleyicisi", language);
}

std::string readOnlyTag(vyra::VyraLanguage language) {
    return studioText("100% READ-ONLY", "%100 SALT-OKUNUR", language);
}

std::string durationHint(vyra::VyraLanguage language) { return studioText("~2–10s", "~2–10 sn", language); }

std::string description(vyra::VyraLanguage language) {
    return studioText(
        "Probes uncached (O_DIRECT) random access times across 4 KiB, 64 KiB, 256 KiB, and 1 MiB blocks to "
        "expose HDD actuator seek health, NVMe responsiveness, and USB bridge latency without writing a single "
        "byte.",
        "Tek bayt yazmadan 4 KiB, 64 KiB, 256 KiB ve 1 MiB önbelleksiz (O_DIRECT) rastgele erişim "
        "gecikmelerini ölçerek HDD kafa sağlığını, NVMe akıcılığını ve USB köprü gecikmesini dağılım grafiğiyle "
        "çıkarır.",
        language);
}

std::string runLabel(vyra::VyraLanguage language) {
    return studioText("Run Seek & IOPS Probe", "Erişim & Arama Testini Başlat", language);
}

// Like the read-consistency card, which reads without writing too.
IntegrityVolumeWording volumeWording(vyra::VyraLanguage language) {
    return DataConsistencyCardPresentation::volumeWording(language);
}

vyra::VyraColor blockColor(const std::string& blockSizeLabel) {
    if (blockSizeLabel == "4 KiB") return SmartVisualStyle::accent();
    if (blockSizeLabel == "64 KiB") return {0.25, 0.78, 0.96, 1};
    if (blockSizeLabel == "256 KiB") return SmartVisualStyle::secondaryAccent();
    return {0.96, 0.62, 0.25, 1};
}

VerdictLook verdictLook(const RandomSeekProfileResult& result) {
    // The count of failed reads alone decides the look; slow latencies do not change it.
    if (result.readErrors < 1) return {SmartVisualStyle::accent(), "checkmark.seal.fill"};
    return {StudioColors::alertRed(), "exclamationmark.octagon.fill"};
}

std::string verdict(const RandomSeekProfileResult& result, vyra::VyraLanguage language) {
    return recordText(result.verdictEN(), result.verdictTR(), language);
}

// A latest latency of 0.084 ms after 120 of 400 reads gives "0.08 ms · 120/400".
std::string progressFigures(const RandomSeekProfileProgress& progress) {
    return fmt::format("{:.2f} ms · {}/{}", progress.currentLatencyMs, progress.completedSamples,
                       progress.totalSamples);
}

TileTexts tileTexts(const RandomSeekTierSample& tier) {
    return {fmt::format("{:.0f} IOPS", tier.iops), fmt::format("{:.2f} ms", tier.avgMs),
            fmt::format("P99 {:.2f} ms · {:.0f} MB/s", tier.p99Ms, tier.throughputMBps)};
}

// Works on a sorted copy, so the points keep their order. With 100 finite latencies 4 are left out
// and index 95 sets the scale; if that is 5 ms, the top is 6 ms. Below 25 latencies the division
// gives 0 and the slowest read itself counts.
double scatterTopMs(const std::vector<SeekScatterPoint>& points) {
    std::vector<double> latencies;
    latencies.reserve(points.size());
    for (const auto& point : points) {
        // A NaN would break the ordering that std::sort relies on, and an infinite value could
        // become the top of the scale.
        if (std::isfinite(point.latencyMs)) latencies.push_back(point.latencyMs);
    }
    const auto count = latencies.size();
    const auto leftOut = count / outlierShare;
    // True just for an empty list, as the share left out is smaller than any count from 1 up. It
    // also keeps the index below from wrapping.
    if (count <= leftOut) return emptyTopMs;
    std::sort(latencies.begin(), latencies.end());
    return std::max(latencies[count - 1 - leftOut] * headroom, smallestTopMs);
}

std::string scatterHeader(vyra::VyraLanguage language) {
    return studioText("Access Latency Scatter Plot (Offset 0% → 100%)",
                         "Erişim Gecikmesi Dağılım Grafiği (Ofset %0 → %100)", language);
}

std::string scatterAxisLabel(double topMs) { return fmt::format("Y: 0 – {:.1f} ms", topMs); }

// Offsets are fractions from 0 to 1 across the plot, latencies run from 0 to topMs. A canvas of
// 300 × 112 leaves a plot of 288 × 100 inside the inset, and the floor of 1 covers canvases
// smaller than the inset.
QPointF scatterPosition(const SeekScatterPoint& point, double topMs, QSizeF canvas) {
    const QRectF area(scatterInset, scatterInset, std::max(canvas.width() - 2 * scatterInset, 1.0),
                      std::max(canvas.height() - 2 * scatterInset, 1.0));
    return ChartPlot(area, 0, 1, 0, topMs).point(point.offsetFraction, point.latencyMs);
}

}  // namespace drevon::app::RandomSeekPresentation
