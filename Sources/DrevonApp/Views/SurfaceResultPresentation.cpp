/*
 * Turns a scan summary, a block sample or the scan's activity into the texts and colours the
 * surface views show. The functions keep no state and touch no widgets, so the same input gives
 * the same text. A part with nothing to say comes back as an empty optional, which the heat map
 * card answers by hiding the matching label.
 */
#include "DrevonApp/Views/SurfaceResultPresentation.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::app {

namespace {

std::string text(std::string_view en, std::string_view tr, vyra::VyraLanguage language) {
    return studioText(en, tr, language);
}

// The formatter counts signed bytes; larger counts show as the largest one.
std::string formattedBytes(std::uint64_t bytes) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return vyra::VyraByteFormatter::format(static_cast<std::int64_t>(std::min(bytes, largest)));
}

}  // namespace

vyra::VyraColor surfaceOrange() { return vyra::VyraColor::rgb8(255, 149, 0); }
vyra::VyraColor surfaceRed() { return {0.96, 0.26, 0.29, 1}; }

// Shows the two largest units that matter, in the language's abbreviations: 3725 seconds become
// "1h 2m", 125 become "2m 5s" and 42 become "42s". Infinite, undefined or unrepresentable times
// become a dash.
std::string formatETA(double seconds, vyra::VyraLanguage language) {
    // 2^63 as a double: the first value llround cannot represent.
    constexpr double outOfRange = 9223372036854775808.0;
    if (!std::isfinite(seconds) || std::fabs(seconds) >= outOfRange) return "—";
    const bool turkish = language == vyra::VyraLanguage::tr;
    const char* hours = turkish ? "s" : "h";
    const char* minutes = turkish ? "dk" : "m";
    const char* secondsUnit = turkish ? "sn" : "s";
    // Rounding comes before the split into units, so 59.6 seconds turn into "1m 0s" and never into
    // "60s".
    const long long s = std::llround(seconds);
    if (s >= 3600) return fmt::format("{}{} {}{}", s / 3600, hours, (s % 3600) / 60, minutes);
    if (s % 3600 >= 60) return fmt::format("{}{} {}{}", (s % 3600) / 60, minutes, s % 60, secondsUnit);
    return fmt::format("{}{}", s % 60, secondsUnit);
}

// Writes one line per located range, since a block may have several, and returns an empty text
// when it has none. The LBA counts sectors of 512 bytes: offset 1048576 gives LBA 2048 and
// 0x100000.
std::string surfaceBlockLocation(const SurfaceBlockSample& sample) {
    std::string lines;
    for (const auto& range : sample.locatedRanges()) {
        lines += fmt::sprintf("%sLBA %llu · Offset 0x%llX · %llu B", lines.empty() ? "" : "\n",
                              static_cast<unsigned long long>(range.offset / 512),
                              static_cast<unsigned long long>(range.offset),
                              static_cast<unsigned long long>(range.length));
    }
    return lines;
}

std::string surfaceInspectorFigures(const SurfaceBlockSample& sample) {
    return fmt::sprintf("%.2f ms · %.1f MB/s", sample.latencyMs, sample.throughputMBps);
}

std::string surfaceTierLabel(SurfaceLatencyTier tier, vyra::VyraLanguage language) {
    return std::string(language == vyra::VyraLanguage::tr ? labelTR(tier) : labelEN(tier));
}

// The paused flag counts only during a scan; once the scan has ended there is no badge, whatever
// the flag says.
std::optional<SurfaceStateBadge> surfaceStateBadge(const SurfaceScanActivity& activity, vyra::VyraLanguage language) {
    if (!activity.isScanning) return std::nullopt;
    if (activity.isPaused) return SurfaceStateBadge{text("PAUSED", "DURAKLATILDI", language), surfaceOrange()};
    return SurfaceStateBadge{text("SCANNING", "TARANIYOR", language), SmartVisualStyle::accent()};
}

std::string surfaceStatusLine(const SurfaceScanSummary& summary, const SurfaceScanActivity& activity,
                              vyra::VyraLanguage language) {
    // A read that failed in the first cell is news before that cell is done.
    if (activity.isScanning && summary.completedCells == 0 && summary.badBlockCount == 0) {
        if (!activity.stageText.empty()) return activity.stageText;
        return text("Initializing scan…", "Tarama başlatılıyor…", language);
    }
    // From the first completed cell or bad block on, the verdict replaces the stage text, even
    // while the scan is still running.
    return language == vyra::VyraLanguage::tr ? summary.surfaceVerdictTR() : summary.surfaceVerdictEN();
}

// A single bad block is enough to turn the status line and the progress bar red.
vyra::VyraColor surfaceAlarmColor(const SurfaceScanSummary& summary) {
    return summary.badBlockCount < 1 ? SmartVisualStyle::accent() : surfaceRed();
}

std::string surfaceProgressFigures(const SurfaceScanSummary& summary, vyra::VyraLanguage language) {
    const auto completed = static_cast<long long>(summary.completedCells);
    const auto total = static_cast<long long>(summary.totalCells);
    // A finished scan can have cells without data, for which a percentage below 100 would look
    // like an unfinished one. Such a scan names its cells instead, as in 41 of 256.
    if (summary.isCompleted && completed < total) {
        return text(fmt::format("Done · data in {} of {} cells", completed, total),
                    fmt::format("Bitti · {} hücrenin {} tanesinde veri", total, completed), language);
    }
    return fmt::sprintf("%.1f%% (%lld/%lld)", summary.progressFraction() * 100, completed, total);
}

std::string surfaceFiguresLine(const SurfaceScanSummary& summary) {
    return fmt::sprintf("%.1f MB/s · Avg %.1f ms · P95 %.1f ms · P99 %.1f ms", summary.avgThroughputMBps,
                        summary.avgLatencyMs, summary.p95LatencyMs, summary.p99LatencyMs);
}

std::optional<SurfaceZoneSpeedLine> surfaceZoneSpeedLine(const SurfaceScanSummary& summary,
                                                         vyra::VyraLanguage language) {
    // Both zones need an average, and the outer one must exceed 1 MB/s because it is the divisor
    // below. The negated comparison also rejects a value that is not a number.
    if (!summary.outerZoneAvgMBps || !summary.innerZoneAvgMBps || !(*summary.outerZoneAvgMBps > 1)) return std::nullopt;
    const double outer = *summary.outerZoneAvgMBps;
    const double inner = *summary.innerZoneAvgMBps;
    // The drop is a share of the outer speed and is printed with its sign reversed: 200 to 70 MB/s
    // is a drop of 65, shown as -65% and marked as steep because it is over 60.
    const double drop = (outer - inner) / outer * 100;
    return SurfaceZoneSpeedLine{
        text(fmt::sprintf("Outer→Inner Speed: %.0f → %.0f MB/s (%+.0f%%)", outer, inner, -drop),
             fmt::sprintf("Dış→İç Bölge Hızı: %.0f → %.0f MB/s (%+.0f%%)", outer, inner, -drop), language),
        std::fabs(drop) > 60};
}

std::optional<std::string> surfaceReadLine(const SurfaceScanSummary& summary, vyra::VyraLanguage language) {
    // The line appears as soon as either bytes or files have been counted.
    if (summary.scannedBytes == 0 && summary.scannedFilesCount <= 0) return std::nullopt;
    auto line = text("Read: ", "Okunan: ", language) + formattedBytes(summary.scannedBytes);
    // The total is added only in a deep mode and only while it has not been reached, so it
    // disappears once everything is read.
    if (summary.scannedBytes < summary.totalBytes && isDeepMode(summary.mode)) {
        line += "  / " + formattedBytes(summary.totalBytes);
    }
    if (summary.scannedFilesCount > 0) {
        // Turkish keeps the singular after a number.
        line += "  " + text(fmt::format("· {} {}", summary.scannedFilesCount,
                                        summary.scannedFilesCount == 1 ? "file" : "files"),
                            fmt::format("· {} dosya", summary.scannedFilesCount), language);
    }
    return line;
}

std::optional<std::string> surfaceETAText(const SurfaceScanSummary& summary, bool isScanning,
                                          vyra::VyraLanguage language) {
    // Times under one second are left out, and so is a value that is not a number, since it fails
    // the comparison.
    if (!isScanning || !summary.etaSeconds || !(*summary.etaSeconds >= 1)) return std::nullopt;
    return "· ETA " + formatETA(*summary.etaSeconds, language);
}

// Any first sign of progress ends the preparing state: a completed cell, bytes read or a bad
// block. The card then replaces the preparing box with the progress bar.
bool isPreparingSurfaceScan(const SurfaceScanSummary& summary, bool isScanning) {
    return isScanning && summary.completedCells == 0 && summary.scannedBytes == 0 && summary.badBlockCount == 0;
}

}  // namespace drevon::app
