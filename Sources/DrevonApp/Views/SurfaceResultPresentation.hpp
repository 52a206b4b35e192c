#pragma once
// What the surface tab's result cards say about a scan: the header's lines, the remaining time, a block's place
// on the target, the latency tier labels and the colours these texts take.

#include <optional>
#include <string>

#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

// The platform's orange and the studio's alarm red, used by the surface cards beside the tier colours.
vyra::VyraColor surfaceOrange();
vyra::VyraColor surfaceRed();

// "1h 2m", "2m 5s", "42s"; in Turkish "1s 2dk", "2dk 5sn", "42sn"; "—" for a value that is not finite or too
// large to count.
std::string formatETA(double seconds, vyra::VyraLanguage language);

// "LBA 2048 · Offset 0x100000 · 4096 B": the 512-byte sector, the byte offset and the length of the bytes the
// block names (where its reads failed, not where its cell starts), one line for each failed range, as its CSV
// rows do.
std::string surfaceBlockLocation(const SurfaceBlockSample& sample);
// "%.2f ms · %.1f MB/s" of the inspected block.
std::string surfaceInspectorFigures(const SurfaceBlockSample& sample);

// Turkish in Turkish, English otherwise.
std::string surfaceTierLabel(SurfaceLatencyTier tier, vyra::VyraLanguage language);

struct SurfaceScanActivity {
    bool isScanning = false;
    bool isPaused = false;
    std::string stageText;
};

// "SCANNING" / "PAUSED" while a scan runs, none otherwise, with its colour.
struct SurfaceStateBadge {
    std::string text;
    vyra::VyraColor color;
};
std::optional<SurfaceStateBadge> surfaceStateBadge(const SurfaceScanActivity& activity, vyra::VyraLanguage language);

// The stage text until the first cell completes, then the verdict; red once a bad block was found.
std::string surfaceStatusLine(const SurfaceScanSummary& summary, const SurfaceScanActivity& activity,
                              vyra::VyraLanguage language);
vyra::VyraColor surfaceAlarmColor(const SurfaceScanSummary& summary);

// "12.5% (32/256)"; a finished scan whose data ended before its last cell says in how many cells it found data,
// so the cells left empty are not taken for cells left unread.
std::string surfaceProgressFigures(const SurfaceScanSummary& summary, vyra::VyraLanguage language);
// "412.0 MB/s · Avg 1.2 ms · P95 3.0 ms · P99 9.4 ms".
std::string surfaceFiguresLine(const SurfaceScanSummary& summary);

struct SurfaceZoneSpeedLine {
    std::string text;
    bool isSteepDrop = false;  // shown in orange
};
// Only with both zone speeds and an outer one above 1 MB/s.
std::optional<SurfaceZoneSpeedLine> surfaceZoneSpeedLine(const SurfaceScanSummary& summary,
                                                         vyra::VyraLanguage language);

// "Read: 1.2 GB / 4.0 GB · 12 files"; none before anything was read. The remaining time is separate: it takes
// the accent colour.
std::optional<std::string> surfaceReadLine(const SurfaceScanSummary& summary, vyra::VyraLanguage language);
// "· ETA 2m 5s" while a scan runs and an estimate of at least a second is known.
std::optional<std::string> surfaceETAText(const SurfaceScanSummary& summary, bool isScanning,
                                          vyra::VyraLanguage language);

// While a scan runs and neither a cell nor a byte is done yet.
bool isPreparingSurfaceScan(const SurfaceScanSummary& summary, bool isScanning);

}  // namespace drevon::app
