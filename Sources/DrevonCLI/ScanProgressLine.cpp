/*
 * Shows a running scan's progress as one line on standard error. The scanner calls the function
 * that handler() returns, which passes each summary to draw(); draw() skips calls that come too
 * soon after the last one and otherwise rewrites the line in place, and the destructor wipes it if
 * one was drawn. That function holds a plain pointer to this object, so the object must outlive
 * the scan.
 */
#include "DrevonCLI/ScanProgressLine.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "DrevonCLI/CommandOutput.hpp"

namespace drevon::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(500);
// Back to the start of the line and everything after the cursor erased.
constexpr const char* kClearLine = "\r\033[K";

std::string remainingTime(double seconds) {
    // Rounded before it is split into units, so 59.6 seconds becomes 60 and prints as "1m 00s",
    // and 3725 prints as "1h 02m".
    const auto s = static_cast<long long>(std::llround(seconds));
    if (s >= 3600) return fmt::format("{}h {:02}m", s / 3600, s % 3600 / 60);
    if (s >= 60) return fmt::format("{}m {:02}s", s / 60, s % 60);
    return fmt::format("{}s", s);
}

void writeError(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace

std::string scanProgressText(const SurfaceScanSummary& summary) {
    auto text = fmt::format("  {:.1f}% · {}", summary.progressFraction() * 100, formatBytes(summary.scannedBytes));
    if (summary.totalBytes > 0) text += " of " + formatBytes(summary.totalBytes);
    text += fmt::format(" · {:.1f} MB/s", summary.avgThroughputMBps);
    // An estimate of more than a year says nothing worth a figure.
    if (summary.etaSeconds && *summary.etaSeconds >= 1 && *summary.etaSeconds < 86'400 * 365) {
        text += " · ETA " + remainingTime(*summary.etaSeconds);
    }
    return text;
}

ScanProgressLine::ScanProgressLine() : onTerminal_(::isatty(STDERR_FILENO) == 1) {}

ScanProgressLine::~ScanProgressLine() {
    if (drawn_) writeError(kClearLine);
}

SurfaceLatencyScanner::ProgressHandler ScanProgressLine::handler() {
    if (!onTerminal_) return {};
    return [this](const SurfaceScanSummary& summary) { draw(summary); };
}

void ScanProgressLine::draw(const SurfaceScanSummary& summary) {
    const auto now = std::chrono::steady_clock::now();
    // The first summary is drawn at once, as there is no earlier time to compare with.
    if (lastDrawn_ && now - *lastDrawn_ < kRedrawInterval) return;
    lastDrawn_ = now;
    writeError(kClearLine + scanProgressText(summary));
    drawn_ = true;
}

}  // namespace drevon::cli
