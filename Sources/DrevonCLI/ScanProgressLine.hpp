#pragma once
// How far a scan has come, for a person watching a terminal: one line on standard error, redrawn in place
// at most twice a second and cleared when the scan ends. When standard error is a file or a pipe nothing is
// written, so logs and scripts see only the result.

#include <chrono>
#include <optional>
#include <string>

#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"

namespace drevon::cli {

// "  41.2% · 1.20 GB of 2.91 GB · 130.5 MB/s · ETA 12m 03s"; the remaining time only while it is known.
std::string scanProgressText(const SurfaceScanSummary& summary);

class ScanProgressLine {
public:
    // Draws only when standard error is a terminal.
    ScanProgressLine();
    ~ScanProgressLine();
    ScanProgressLine(const ScanProgressLine&) = delete;
    ScanProgressLine& operator=(const ScanProgressLine&) = delete;

    // The scanner's progress callback; empty when nothing is drawn, so the scan makes no live summaries.
    SurfaceLatencyScanner::ProgressHandler handler();

private:
    void draw(const SurfaceScanSummary& summary);

    bool onTerminal_;
    bool drawn_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastDrawn_;
};

}  // namespace drevon::cli
