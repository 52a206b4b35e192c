/*
 * Builds finished results for the sections of a health report, each from literals, with no state
 * kept between calls. surfaceScan gets its two problem blocks from problematicBlock; the other
 * functions stand alone. Names, paths and tool output contain <, > and &, so a report that inserts
 * them unescaped shows up in a test.
 */
#include "DrevonCoreTests/Samples/ReportSectionSamples.hpp"

#include "HostPlatform/Iso8601.hpp"

namespace samples {

using namespace drevon;

// Whether errnoCode is present, not its value, picks the kind of block: with 5 it is a badBlock at
// 1843.27 ms, with nullopt a verySlow one at 212.46 ms. A code of 0 would count as an error too.
SurfaceBlockSample problematicBlock(std::int64_t index, std::uint64_t byteOffset, std::optional<std::int32_t> errnoCode,
                                    std::optional<std::string> filePath) {
    return SurfaceBlockSample{.index = index,
                              .byteOffset = byteOffset,
                              .byteLength = 1'048'576,
                              .latencyMs = errnoCode ? 1843.27 : 212.46,
                              .throughputMBps = 4.7,
                              .tier = errnoCode ? SurfaceLatencyTier::badBlock : SurfaceLatencyTier::verySlow,
                              .errnoCode = errnoCode,
                              .filePath = std::move(filePath),
                              .readRange = std::nullopt,
                              .unreadableRanges = std::nullopt,
                              .problemRange = std::nullopt};
}

// The numbers are set by hand and have to agree: four cells of 1'048'576 bytes make the 4'194'304
// scanned, each of the four tiers listed has a count of 1, and the problem blocks' indexes 2 and 3
// are the positions of verySlow and badBlock in cellTiers.
SurfaceScanSummary surfaceScan() {
    SurfaceScanSummary scan;
    scan.targetDisplayName = "Samsung T7 <Shield>";
    scan.targetPath = "/dev/rdisk4";
    scan.mode = SurfaceScanMode::quickZones;
    scan.totalBytes = 1'000'204'886'016;
    scan.scannedBytes = 4'194'304;
    scan.totalCells = 4;
    scan.completedCells = 4;
    scan.rangeEndPercent = 100;
    scan.cellTiers = {SurfaceLatencyTier::excellent, SurfaceLatencyTier::good, SurfaceLatencyTier::verySlow,
                      SurfaceLatencyTier::badBlock};
    scan.excellentCount = 1;
    scan.goodCount = 1;
    scan.verySlowCount = 1;
    scan.badBlockCount = 1;
    scan.problematicBlocks = {problematicBlock(2, 1'048'576, std::nullopt, std::nullopt),
                              problematicBlock(3, 1'572'864, 5, std::nullopt)};
    scan.isCompleted = true;
    scan.scannedAt = *host::iso8601::parse("2026-12-14T05:10:00Z");
    return scan;
}

VolumeVerifyReport volumeVerify() {
    // An empty notCheckedReason together with passed = false and a nonzero exit code means the
    // check ran and found a problem, as opposed to not having run.
    return VolumeVerifyReport{.id = *host::Uuid::parse("6F1C2B4D-8E3A-4C5B-9D7E-0A1B2C3D4E5F"),
                              .targetIdentifier = "disk4s2",
                              .volumeName = "Backups <2024>",
                              .passed = false,
                              .exitCode = 8,
                              .summaryEN = "The volume needs repair.",
                              .summaryTR = "Birimin onarılması gerekiyor.",
                              .detectedIssues = {"Invalid node structure"},
                              .rawOutput = "Checking catalog file.\nInvalid node structure <id 42>\n",
                              .elapsedSeconds = 12.34,
                              .checkedAt = *host::iso8601::parse("2026-12-14T05:20:00Z"),
                              .notCheckedReason = std::nullopt};
}

ThermalStressResult thermalStress() {
    const ferrow::DiskBenchmarkResult benchmark(*host::Uuid::parse("0B7E8F2A-1C3D-4E5F-8A9B-C0D1E2F3A4B5"),
                                                "Work & Play", "/Volumes/Work & Play", 1024, 912.6, 1043.4, 38.2, 41.9,
                                                9325.0, 10234.6, 47.26, *host::iso8601::parse("2026-12-14T05:30:00Z"));
    return ThermalStressResult(benchmark, 41, 58, 55, true);
}

// The name is used twice in the path: "Foo" gives /Applications/Foo.app/Contents/MacOS/Foo. Byte
// counts are the same for each writer, so a test of ordering by bytes has to set them itself.
ProcessDiskIOItem writer(std::int32_t pid, const std::string& name) {
    return ProcessDiskIOItem{.pid = pid,
                             .processName = name,
                             .executablePath = "/Applications/" + name + ".app/Contents/MacOS/" + name,
                             .bytesWritten = 52'400'000'000,
                             .bytesRead = 1'250'000};
}

}  // namespace samples
