#pragma once
// What the integrity bench shows: for each of its seven tests whether it runs, its last progress and its results,
// and the sizes the user chose; and what the look back at the kernel log and the panic reports found.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <filesystem>
#include <vector>

#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "DrevonCore/Models/ProfilerModels.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "FerrowCore/Models/DiskBenchmarkModels.hpp"
#include "HostPlatform/LockedFlag.hpp"
#include "VyraKit/System/VyraProcessCancellation.hpp"

namespace drevon::app {

enum class BenchTest { selfTest, volumeVerify, benchmark, capacity, consistency, cacheProfile, seekProfile };

// Sizes in MiB.
struct BenchSizes {
    std::int64_t benchmarkSampleMB = 128;
    std::int64_t capacityTestSizeMB = 64;
    std::int64_t consistencyTestSizeMB = 64;
    std::int64_t slcProfileSizeMB = 512;

    bool operator==(const BenchSizes&) const = default;
};

// A progress value stays after its run until the same test starts again.
struct IntegrityBenchState {
    static constexpr std::size_t selfTestReportsKept = 10;
    static constexpr std::size_t verifyReportsKept = 12;

    bool isRunningSelfTest = false;
    std::string selfTestStageText;
    std::vector<SmartSelfTestReport> selfTestReports;  // newest first

    bool isVerifyingVolume = false;
    std::string verifyingVolumeLabel;
    std::vector<VolumeVerifyReport> verifyReports;  // newest first

    bool isRunningBenchmark = false;
    std::optional<ferrow::DiskBenchmarkProgress> benchmarkProgress;
    std::optional<ThermalStressResult> thermalStressResult;  // replaced only by a run that succeeded

    bool isVerifyingCapacity = false;
    std::optional<CapacityVerifyProgress> capacityProgress;
    std::optional<CapacityVerifyResult> capacityResult;

    bool isCheckingConsistency = false;
    std::optional<DataConsistencyProgress> consistencyProgress;
    std::optional<DataConsistencyResult> consistencyResult;

    bool isProfilingSLCCache = false;
    std::optional<SustainedCacheProfileProgress> slcProfileProgress;
    std::optional<SustainedCacheProfileResult> slcProfileResult;

    bool isProfilingRandomSeek = false;
    std::optional<RandomSeekProfileProgress> randomSeekProgress;
    std::optional<RandomSeekProfileResult> randomSeekResult;

    BenchSizes sizes;

    bool isAnyTestRunning() const {
        return isRunningSelfTest || isVerifyingVolume || isRunningBenchmark || isVerifyingCapacity ||
               isCheckingConsistency || isProfilingSLCCache || isProfilingRandomSeek;
    }
};

// The stop requests, read by the engines on their workers. The volume verification cannot be stopped.
struct IntegrityBenchStops {
    std::shared_ptr<host::LockedFlag> selfTest = std::make_shared<host::LockedFlag>();
    std::shared_ptr<host::LockedFlag> capacity = std::make_shared<host::LockedFlag>();
    std::shared_ptr<host::LockedFlag> consistency = std::make_shared<host::LockedFlag>();
    std::shared_ptr<host::LockedFlag> slcProfile = std::make_shared<host::LockedFlag>();
    std::shared_ptr<host::LockedFlag> seekProfile = std::make_shared<host::LockedFlag>();
    // A new token per benchmark, held only while it runs.
    std::shared_ptr<vyra::VyraProcessCancellation> benchmark;
};

struct StorageForensicsState {
    static constexpr std::int64_t kernelEventsKept = 40;
    static constexpr std::int64_t panicReportsKept = 20;
    static constexpr std::int64_t kernelScanPanicDays = 30;

    std::int64_t kernelLogHours = 6;  // scanned when no hours are given
    bool isScanningKernelLogs = false;
    // The newest of the window's events, and every failed request the log held (none: as many as listed).
    std::vector<KernelDiskLogEvent> kernelLogEvents;
    std::optional<std::int64_t> kernelLogEventsCounted;
    bool kernelLogHasScanned = false;
    // False when the last scan could not read the log: its events are then unknown, not none.
    bool kernelLogWasRead = true;
    // The last scan that read the log, with every failed request of its window counted by disk.
    std::optional<KernelLogScan> lastReadKernelLog;
    bool isScanningPanics = false;
    // Of whichever scan, kernel-log or panic-only, completed last.
    std::vector<StoragePanicEvent> storagePanicEvents;
    // The report folders that scan could not read: its finding nothing there is no "clean".
    std::vector<std::filesystem::path> unreadPanicFolders;
    // True when that scan could read not one report folder: it then checked nothing at all.
    bool noPanicFolderRead = false;
    bool hasScannedPanics = false;
};

}  // namespace drevon::app
