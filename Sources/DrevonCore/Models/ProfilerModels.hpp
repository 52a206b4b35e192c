#pragma once
// What the sustained-write and random-seek profilers measure, and the health gate's status.
// Amounts named …MB are mebibytes; latencies are milliseconds; temperatures whole degrees Celsius.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"

namespace drevon {

// ---- Sustained-write profile ----

struct SustainedWriteSample {
    double offsetMB = 0;
    double throughputMBps = 0;
    std::optional<std::int64_t> temperatureCelsius;

    SustainedWriteSample() = default;
    // Negative amounts and speeds become 0; the temperature is kept as read.
    SustainedWriteSample(double offsetMB, double throughputMBps, std::optional<std::int64_t> temperatureCelsius);

    double id() const { return offsetMB; }

    bool operator==(const SustainedWriteSample&) const = default;
};

void toJson(host::Json& out, const SustainedWriteSample& value);
void fromJson(const host::Json& in, SustainedWriteSample& value);

struct SustainedCacheProfileProgress {
    double fraction = 0;
    std::int64_t writtenMB = 0;
    std::int64_t totalMB = 1;
    double currentMBps = 0;
    std::optional<std::int64_t> currentTempCelsius;
    std::string phaseEN;
    std::string phaseTR;

    SustainedCacheProfileProgress() = default;
    // Holds the fraction within 0…1, the amounts and the speed at 0 or more and the planned total at 1 or more.
    SustainedCacheProfileProgress(double fraction, std::int64_t writtenMB, std::int64_t totalMB, double currentMBps,
                                  std::optional<std::int64_t> currentTempCelsius, std::string phaseEN,
                                  std::string phaseTR);

    bool operator==(const SustainedCacheProfileProgress&) const = default;
};

// What a sustained-write profile tells, in the order the verdict weighs it.
enum class SustainedWriteVerdict {
    stopped,   // stopped by the user: nothing judged
    tooShort,  // too few chunks to tell a cliff from the closing flush
    thermal,   // the speed fell as the drive heated
    cliff,     // the speed fell off a cache cliff and stayed down
    steady,    // no cliff, however far the speed swung or sank as other work on the disk came and went
};

struct SustainedCacheProfileResult {
    host::Uuid id;
    std::string volumeName;
    std::int64_t totalMB = 0;
    std::vector<SustainedWriteSample> samples;
    double peakBurstMBps = 0;
    double sustainedTailMBps = 0;
    double dropPercent = 0;
    std::optional<double> cacheCliffOffsetMB;  // absent when the speed never fell off a cliff
    std::optional<std::int64_t> tempStartCelsius;
    std::optional<std::int64_t> tempPeakCelsius;
    bool throttlingDetected = false;
    double elapsedSeconds = 0;
    bool wasCancelled = false;
    std::chrono::system_clock::time_point profiledAt{};

    // The drop at which the verdict names a cache cliff.
    static constexpr double cliffDropPercent = 30;
    // The drop from which the profiler looks for a cliff and records its offset.
    static constexpr double cliffOffsetDropPercent = 25;
    // A fall to the end of the run below this share of the speed held before it is a cliff.
    static constexpr double cliffSpeedFactor = 0.65;
    // The profile flushes after every fourth chunk and after the last; those chunks carry the flush's time.
    static constexpr std::size_t chunksPerFlush = 4;
    // With fewer samples the tail window is the last chunk alone, and that chunk also carries the flush that
    // closes the run: its speed says nothing about a cache running full.
    static constexpr std::size_t fewestSamplesToTell = 10;

    // The burst and the tail speed are the means of this many samples at the start and at the end: a fifth of
    // them, the first and the last alone for four or fewer.
    static std::size_t burstWindow(std::size_t sampleCount) { return sampleCount > 4 ? sampleCount / 5 : 1; }

    bool hasCacheCliff() const;
    // The burst is the mean of the first writes: a run that sped up after them had no burst above its tail,
    // and no drop.
    bool hadNoBurst() const { return sustainedTailMBps > peakBurstMBps; }
    // A finished run of fewer samples than it takes to tell a cache cliff from the closing flush.
    bool isTooShortToTell() const;
    // The total that gives enough chunks to tell.
    double shortestTellingMB() const;
    SustainedWriteVerdict verdict() const;
    std::string verdictEN() const;
    std::string verdictTR() const;

    bool operator==(const SustainedCacheProfileResult&) const = default;
};

void toJson(host::Json& out, const SustainedCacheProfileResult& value);
void fromJson(const host::Json& in, SustainedCacheProfileResult& value);

// ---- Random-seek profile ----

// Latency statistics of one read size.
struct RandomSeekTierSample {
    std::int64_t blockSizeBytes = 0;
    std::string blockSizeLabel;
    std::int64_t samplesCount = 0;
    double minMs = 0;
    double avgMs = 0;
    double p95Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
    double iops = 0;
    double throughputMBps = 0;

    std::int64_t id() const { return blockSizeBytes; }

    bool operator==(const RandomSeekTierSample&) const = default;
};

void toJson(host::Json& out, const RandomSeekTierSample& value);
void fromJson(const host::Json& in, RandomSeekTierSample& value);

// One timed read, placed by where it landed within the sampled files.
struct SeekScatterPoint {
    std::int64_t id = 0;
    double offsetFraction = 0;
    double latencyMs = 0;
    std::string blockSizeLabel;

    SeekScatterPoint() = default;
    // Holds the position within 0…1 and the latency at 0 or more.
    SeekScatterPoint(std::int64_t id, double offsetFraction, double latencyMs, std::string blockSizeLabel);

    bool operator==(const SeekScatterPoint&) const = default;
};

void toJson(host::Json& out, const SeekScatterPoint& value);
void fromJson(const host::Json& in, SeekScatterPoint& value);

struct RandomSeekProfileProgress {
    double fraction = 0;
    std::string phaseEN;
    std::string phaseTR;
    std::int64_t completedSamples = 0;
    std::int64_t totalSamples = 1;
    double currentLatencyMs = 0;

    RandomSeekProfileProgress() = default;
    // Holds the fraction within 0…1, the planned total at 1 or more and the latency at 0 or more.
    RandomSeekProfileProgress(double fraction, std::string phaseEN, std::string phaseTR,
                              std::int64_t completedSamples, std::int64_t totalSamples, double currentLatencyMs);

    bool operator==(const RandomSeekProfileProgress&) const = default;
};

// What the profiled files lie on, as the host reads the disk's bus. A verdict names a kind of disk only when it
// knows it: a virtual disk is no USB bridge, and an NVMe drive has no heads.
enum class SeekDiskKind { unknown, usb, nvme, sata, virtualDisk, diskImage };

struct RandomSeekProfileResult {
    host::Uuid id;
    std::string targetName;
    std::string targetPath;
    std::vector<RandomSeekTierSample> tiers;
    std::vector<SeekScatterPoint> scatterPoints;
    std::int64_t readErrors = 0;
    double elapsedSeconds = 0;
    bool wasCancelled = false;
    std::chrono::system_clock::time_point sampledAt{};

    // The 4096-byte tier, else the first tier; absent when nothing was measured.
    std::optional<RandomSeekTierSample> tier4K() const;
    // The latency classes read as the disk's kind allows; of a disk of unknown kind they name no medium or bus.
    std::string verdictEN(SeekDiskKind disk = SeekDiskKind::unknown) const;
    std::string verdictTR(SeekDiskKind disk = SeekDiskKind::unknown) const;

    bool operator==(const RandomSeekProfileResult&) const = default;
};

void toJson(host::Json& out, const RandomSeekProfileResult& value);
void fromJson(const host::Json& in, RandomSeekProfileResult& value);

// ---- Health gate ----

// The raw value is also the exit status of the command-line health gate.
enum class FleetHealthGateStatus : std::int32_t { healthy = 0, warning = 1, critical = 2 };

std::int32_t rawValue(FleetHealthGateStatus status);
std::optional<FleetHealthGateStatus> fromRawValue(host::Tag<FleetHealthGateStatus>, std::int32_t raw);
std::string_view label(FleetHealthGateStatus status);

}  // namespace drevon
