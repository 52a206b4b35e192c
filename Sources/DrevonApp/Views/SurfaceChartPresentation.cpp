/*
 * Turns a scan summary, or the difference between two scans, into the segments, points, texts and
 * colours a view can draw, without keeping any state. The tier counts are the input of the
 * histogram, which works out widths from them. The header, the note and the points all read the
 * same throughput curve: with fewer than two samples there are no points, and the note explains
 * this once the scan has ended. The comparison judges each figure on its own and reaches its
 * verdict separately.
 */
#include "DrevonApp/Views/SurfaceChartPresentation.hpp"

#include <fmt/printf.h>

#include <algorithm>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/SurfaceResultPresentation.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

std::string text(std::string_view en, std::string_view tr, vyra::VyraLanguage language) {
    return studioText(en, tr, language);
}

// Reaching this rise is enough: from 20 to 60 ms counts as worsening.
constexpr double worseningP99RiseMs = 40;
// The drop has to go beyond this: from 200 to 160 MB/s keeps the plain colour, to 159 turns
// orange.
constexpr double speedDropMBps = -40;

}  // namespace

std::vector<SurfaceTierCount> surfaceTierCounts(const SurfaceScanSummary& summary) {
    return {{SurfaceLatencyTier::excellent, summary.excellentCount},
            {SurfaceLatencyTier::good, summary.goodCount},
            {SurfaceLatencyTier::slow, summary.slowCount},
            {SurfaceLatencyTier::verySlow, summary.verySlowCount},
            {SurfaceLatencyTier::criticalDelay, summary.criticalDelayCount},
            {SurfaceLatencyTier::badBlock, summary.badBlockCount}};
}

// For 200 completed cells and a width of 400, a count of 50 gives 50 / 200 * 400 - 2 = 98. A count
// of 1 would give 0 and is raised to 4 to stay visible, so with many small tiers the segments can
// add up to more than the width.
std::vector<SurfaceHistogramSegment> surfaceHistogramSegments(const std::vector<SurfaceTierCount>& counts,
                                                              std::int64_t completedCells, double width) {
    // Avoids dividing by zero before the first cell is completed.
    const double divisor = completedCells < 2 ? 1.0 : static_cast<double>(completedCells);
    std::vector<SurfaceHistogramSegment> segments;
    for (const auto& [tier, count] : counts) {
        // An empty tier gets no segment, as the minimum width would otherwise show it.
        if (count < 1) continue;
        segments.push_back({tier, std::max(static_cast<double>(count) / divisor * width - 2, 4.0)});
    }
    return segments;
}

bool isSurfaceBadgeCountTinted(SurfaceLatencyTier tier, std::int64_t count) {
    return tier == SurfaceLatencyTier::badBlock && count > 0;
}

std::string surfaceThroughputHeader(const SurfaceScanSummary& summary, vyra::VyraLanguage language) {
    const auto& curve = summary.throughputCurveMBps;
    // An empty curve has no largest element to dereference, so its peak is 0.
    const double peak = curve.empty() ? 0 : *std::ranges::max_element(curve);
    // The figures are filled in after the lookup, so every translation has to keep both %.0f, with
    // the peak first.
    return fmt::sprintf(studioText("Peak %.0f MB/s · Avg %.0f MB/s", "Tepe %.0f MB/s · Ort. %.0f MB/s", language), peak,
                        summary.avgThroughputMBps);
}

std::optional<std::string> surfaceThroughputNote(const SurfaceScanSummary& summary, vyra::VyraLanguage language) {
    const bool ended = summary.isCompleted || summary.wasCancelled;
    // While the scan runs, a short curve may still grow, so nothing is said about it yet.
    if (!ended || summary.throughputCurveMBps.size() >= 2) return std::nullopt;
    return studioText("The read was too short for a speed curve; its average is above.",
                      "Okuma bir hız eğrisi için fazla kısa sürdü; ortalaması yukarıda.", language);
}

// Spreads the samples evenly from edge to edge, with y growing downwards. A curve of 50, 100, 100
// on a canvas of 200 by 112 has a top of 112 and gives (0, 62), (100, 12) and (200, 12).
std::vector<QPointF> surfaceThroughputPoints(const std::vector<double>& curveMBps, QSizeF canvas) {
    if (curveMBps.size() < 2) return {};
    // The 12% keeps the peak below the upper edge. The minimum of 10 prevents a division by zero
    // for an all-zero curve and keeps very low speeds from filling the height.
    const double top = std::max(*std::ranges::max_element(curveMBps) * 1.12, 10.0);
    const double last = static_cast<double>(curveMBps.size() - 1);
    std::vector<QPointF> points;
    points.reserve(curveMBps.size());
    for (std::size_t i = 0; i < curveMBps.size(); ++i) {
        points.emplace_back(canvas.width() * static_cast<double>(i) / last,
                            canvas.height() - canvas.height() * (curveMBps[i] / top));
    }
    return points;
}

SurfaceComparison surfaceComparison(const SurfaceScanDiff& diff, const std::string& previousScanText,
                                    vyra::VyraLanguage language) {
    const double p99Rise = diff.currentP99Ms - diff.previousP99Ms;
    const double speedChange = diff.currentThroughputMBps - diff.previousThroughputMBps;
    // One or two more slow blocks colour their figure but leave the verdict stable, and a speed
    // drop is not part of the verdict at all.
    const bool worsening = diff.badBlockDelta > 0 || diff.slowBlockDelta > 2 || p99Rise >= worseningP99RiseMs;
    const auto color = worsening ? surfaceRed() : SmartVisualStyle::accent();
    const auto& secondary = vyra::VyraGlassTokens::textSecondary();
    // Cast to the type %lld names; the plus flag shows the sign of a rise too, as in +3, -2 or +0.
    const auto bad = static_cast<long long>(diff.badBlockDelta);
    const auto slow = static_cast<long long>(diff.slowBlockDelta);
    return SurfaceComparison{
        .isWorsening = worsening,
        .color = color,
        .symbol = worsening ? "chart.line.downtrend.xyaxis" : "checkmark.arrow.trianglehead.counterclockwise",
        .title = text("Comparison vs Previous Scan (" + previousScanText + ")",
                      "Önceki Taramaya Göre Değişim (" + previousScanText + ")", language),
        .figures = {{text(fmt::sprintf("Bad Δ: %+lld", bad), fmt::sprintf("Bozuk Δ: %+lld", bad), language),
                     diff.badBlockDelta >= 1 ? surfaceRed() : SmartVisualStyle::accent()},
                    {text(fmt::sprintf("Slow Δ: %+lld", slow), fmt::sprintf("Yavaş Δ: %+lld", slow), language),
                     diff.slowBlockDelta >= 1 ? surfaceOrange() : secondary},
                    {fmt::sprintf("P99: %.1f → %.1f ms", diff.previousP99Ms, diff.currentP99Ms),
                     p99Rise >= worseningP99RiseMs ? surfaceOrange() : secondary},
                    {text(fmt::sprintf("Speed: %+.0f MB/s", speedChange), fmt::sprintf("Hız: %+.0f MB/s", speedChange),
                          language),
                     speedChange < speedDropMBps ? surfaceOrange() : secondary}},
        .verdict = worsening ? text("WORSENING", "BOZULMA ARTIŞI", language) : text("STABLE", "STABİL", language),
    };
}

}  // namespace drevon::app
