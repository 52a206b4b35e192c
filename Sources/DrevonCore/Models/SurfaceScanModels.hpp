#pragma once
// Surface scans: methods, latency classes, timed reads, and the live and final summary with its
// statistics.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"

namespace drevon {

// ---- Scan methods and their speed classes ----

enum class ScanSpeedTier { veryFast, fast, medium, slow, ultraSlow };

std::string_view rawValue(ScanSpeedTier tier);
std::optional<ScanSpeedTier> fromRawValue(host::Tag<ScanSpeedTier>, std::string_view raw);
std::string_view labelEN(ScanSpeedTier tier);
std::string_view labelTR(ScanSpeedTier tier);

enum class SurfaceScanMode { volumeFiles, quickZones, randomSeek, butterflySeek, deepVolumeFiles, fullLinear, reverseLinear };

std::string_view rawValue(SurfaceScanMode mode);
// Exact, case-sensitive case names only.
std::optional<SurfaceScanMode> fromRawValue(host::Tag<SurfaceScanMode>, std::string_view raw);
const std::array<SurfaceScanMode, 7>& allCases(host::Tag<SurfaceScanMode>);
inline std::string_view id(SurfaceScanMode mode) { return rawValue(mode); }
std::string_view titleEN(SurfaceScanMode mode);
std::string_view titleTR(SurfaceScanMode mode);
std::string_view subtitleEN(SurfaceScanMode mode);
std::string_view subtitleTR(SurfaceScanMode mode);
std::string_view estimatedDurationEN(SurfaceScanMode mode);
std::string_view estimatedDurationTR(SurfaceScanMode mode);
ScanSpeedTier speedTier(SurfaceScanMode mode);
bool isDeepMode(SurfaceScanMode mode);
// The file-based modes read files of a mounted volume; the others read the raw device.
bool isFileBased(SurfaceScanMode mode);

// ---- Latency classes and timed reads ----

// Also the colour class of one heat-map cell; cells start as untested.
enum class SurfaceLatencyTier : int { untested = 0, excellent, good, slow, verySlow, criticalDelay, badBlock };

int rawValue(SurfaceLatencyTier tier);
std::optional<SurfaceLatencyTier> fromRawValue(host::Tag<SurfaceLatencyTier>, int raw);
const std::array<SurfaceLatencyTier, 7>& allCases(host::Tag<SurfaceLatencyTier>);
std::string_view labelEN(SurfaceLatencyTier tier);
std::string_view labelTR(SurfaceLatencyTier tier);

// A failed read is a bad block whatever it took; otherwise the upper bound of every class is
// exclusive (5 ms is good). A latency that is not a number is a critical delay. Never untested.
SurfaceLatencyTier classifySurfaceLatency(double latencyMs, bool isReadError);

// Bytes [offset, offset + length) of the device, or of a file in file-based modes.
struct SurfaceByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;

    std::uint64_t end() const { return offset + length; }
    bool operator==(const SurfaceByteRange&) const = default;
};

void toJson(host::Json& out, const SurfaceByteRange& value);
void fromJson(const host::Json& in, SurfaceByteRange& value);

struct SurfaceBlockSample {
    std::int64_t index = 0;
    std::uint64_t byteOffset = 0;  // on the device, or within the file in file-based modes
    std::int64_t byteLength = 0;
    double latencyMs = 0;
    double throughputMBps = 0;
    SurfaceLatencyTier tier = SurfaceLatencyTier::untested;
    std::optional<std::int32_t> errnoCode;
    std::optional<std::string> filePath;
    // What the reads behind the sample covered, as the scan saw it; absent in samples from before
    // scans kept it. `readRange`: every byte the reads reached. `unreadableRanges`: the bytes whose
    // reads failed, narrowed down to single blocks. `problemRange`: the read that failed first or was
    // slowest, which a re-check reads again.
    std::optional<SurfaceByteRange> readRange;
    std::optional<std::vector<SurfaceByteRange>> unreadableRanges;
    std::optional<SurfaceByteRange> problemRange;

    std::int64_t id() const { return index; }
    std::uint64_t lba512() const { return byteOffset / 512; }
    // The bytes a listing names for the sample, first byte first: every unreadable range when reads
    // failed, else the read a re-check reads again, else all that was read. Never empty; a sample
    // from before scans kept ranges names its own offset and length.
    std::vector<SurfaceByteRange> locatedRanges() const;

    bool operator==(const SurfaceBlockSample&) const = default;
};

void toJson(host::Json& out, const SurfaceBlockSample& value);
void fromJson(const host::Json& in, SurfaceBlockSample& value);

// ---- The summary of one scan, live and final ----

struct SurfaceScanSummary {
    struct LatencyPercentiles {
        double p50 = 0;
        double p95 = 0;
        double p99 = 0;
        bool operator==(const LatencyPercentiles&) const = default;
    };
    struct ZoneSpeeds {
        std::optional<double> outer;
        std::optional<double> inner;
        bool operator==(const ZoneSpeeds&) const = default;
    };

    std::string targetDisplayName;
    std::string targetPath;
    SurfaceScanMode mode = SurfaceScanMode::quickZones;
    std::uint64_t totalBytes = 0;
    std::uint64_t scannedBytes = 0;
    std::int64_t totalCells = 0;
    std::int64_t completedCells = 0;
    double rangeStartPercent = 0;
    double rangeEndPercent = 0;
    std::vector<SurfaceLatencyTier> cellTiers;
    std::vector<SurfaceBlockSample> cellSamples;
    std::vector<double> throughputCurveMBps;
    std::int64_t excellentCount = 0;
    std::int64_t goodCount = 0;
    std::int64_t slowCount = 0;
    std::int64_t verySlowCount = 0;
    std::int64_t criticalDelayCount = 0;
    std::int64_t badBlockCount = 0;
    double minLatencyMs = 0;
    double avgLatencyMs = 0;
    double maxLatencyMs = 0;
    double p50LatencyMs = 0;
    double p95LatencyMs = 0;
    double p99LatencyMs = 0;
    std::optional<double> outerZoneAvgMBps;
    std::optional<double> innerZoneAvgMBps;
    double currentThroughputMBps = 0;
    double avgThroughputMBps = 0;
    double elapsedSeconds = 0;
    std::optional<double> etaSeconds;
    std::vector<SurfaceBlockSample> problematicBlocks;
    std::int64_t scannedFilesCount = 0;
    // File-based scans: folders under the root that could not be listed (their files were not read).
    std::optional<std::int64_t> unreadableFolderCount;
    // A finished file-based scan of a folder that is not a volume's root: whether it read every file under the
    // folder in full. Absent for a drive, a volume, or a scan still running or stopped.
    std::optional<bool> readWholeFolder;
    std::string currentItemLabel;
    bool isCompleted = false;
    bool wasCancelled = false;
    std::chrono::system_clock::time_point scannedAt{};

    SurfaceScanSummary() = default;
    // When any percentile is left absent, all three are computed from the latencies of the cell
    // samples; when either zone speed is left absent, both are computed from the throughput curve.
    // The scanner passes what it already computed, so a live summary costs no sort.
    SurfaceScanSummary(std::string targetDisplayName, std::string targetPath, SurfaceScanMode mode,
                       std::uint64_t totalBytes, std::uint64_t scannedBytes, std::int64_t totalCells,
                       std::int64_t completedCells, double rangeStartPercent, double rangeEndPercent,
                       std::vector<SurfaceLatencyTier> cellTiers, std::vector<SurfaceBlockSample> cellSamples,
                       std::vector<double> throughputCurveMBps, std::int64_t excellentCount, std::int64_t goodCount,
                       std::int64_t slowCount, std::int64_t verySlowCount, std::int64_t criticalDelayCount,
                       std::int64_t badBlockCount, double minLatencyMs, double avgLatencyMs, double maxLatencyMs,
                       std::optional<double> p50LatencyMs, std::optional<double> p95LatencyMs,
                       std::optional<double> p99LatencyMs, std::optional<double> outerZoneAvgMBps,
                       std::optional<double> innerZoneAvgMBps, double currentThroughputMBps,
                       double avgThroughputMBps, double elapsedSeconds, std::optional<double> etaSeconds,
                       std::vector<SurfaceBlockSample> problematicBlocks, std::int64_t scannedFilesCount,
                       std::string currentItemLabel, bool isCompleted, bool wasCancelled,
                       std::chrono::system_clock::time_point scannedAt);

    // Negative and non-finite latencies are left out; nearest-rank on the sorted rest, 0 when none is left.
    static LatencyPercentiles computeLatencyPercentiles(const std::vector<double>& latenciesMs);
    // Whether a read time counts toward the percentiles. A read too quick for the clock reads
    // 0 ms and counts: leaving it out would make the fastest drives look slow.
    static bool countsTowardPercentiles(double latencyMs);
    // Nearest rank over counted read times already sorted in ascending order; 0 when there are none.
    static LatencyPercentiles percentilesOfSorted(const std::vector<double>& sortedLatenciesMs);
    // Means of the first and last fifth of the finite, positive throughputs; absent below 10 of them.
    static ZoneSpeeds computeOuterInnerZoneSpeeds(const std::vector<double>& throughputsMBps);

    // An unfinished deep scan stays below 1 even when every byte has been read.
    double progressFraction() const;
    // How much slower the inner zone reads than the outer one, in percent; negative when it is faster.
    std::optional<double> zoneSpeedDecayPercent() const;
    // A finished scan of files that read less than this says how little it read before it vouches for a drive,
    // or for a folder it did not read in full.
    static constexpr std::uint64_t littleFileReadBytes = 64ULL * 1'048'576;
    bool readTooLittleToVouch() const;
    std::string surfaceVerdictEN() const;
    std::string surfaceVerdictTR() const;

    bool operator==(const SurfaceScanSummary&) const = default;
};

void toJson(host::Json& out, const SurfaceScanSummary& value);
void fromJson(const host::Json& in, SurfaceScanSummary& value);

}  // namespace drevon
