#pragma once
// The engines behind the integrity bench and the look back at the kernel log and panic reports. Each call is
// synchronous and slow and is made on a worker thread; different tests may run at once, each on its own engine.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "DrevonCore/Models/ProfilerModels.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "FerrowCore/Models/DiskBenchmarkModels.hpp"
#include "VyraKit/System/VyraProcessCancellation.hpp"

namespace drevon::app {

class IntegrityBenchEngines {
public:
    using Flag = std::function<bool()>;
    template <class Progress>
    using ProgressHandler = std::function<void(const Progress&)>;
    // English text, then Turkish.
    using StageHandler = std::function<void(const std::string&, const std::string&)>;

    virtual ~IntegrityBenchEngines() = default;

    // Never fail: problems are told inside the report.
    virtual SmartSelfTestReport runSelfTest(const DriveDiagnosticReport& drive, SmartSelfTestKind kind,
                                            const Flag& shouldCancel, const StageHandler& onStageUpdate) = 0;
    virtual VolumeVerifyReport verifyVolume(const std::string& identifierOrMountPath,
                                            const std::string& volumeName) = 0;
    // The others throw when they cannot give a result; the benchmark also when its token is cancelled.
    virtual ThermalStressResult runThermalHealthBenchmark(
        const std::filesystem::path& targetDirectory, const std::string& volumeName,
        const std::optional<std::string>& diskBSDName, std::int64_t sampleSizeMB,
        const vyra::VyraProcessCancellation* cancellation,
        const ProgressHandler<ferrow::DiskBenchmarkProgress>& onProgress) = 0;
    virtual CapacityVerifyResult runIntegrityVerification(const std::filesystem::path& targetDirectory,
                                                          const std::string& volumeName, std::int64_t testSizeMB,
                                                          const Flag& shouldCancel,
                                                          const ProgressHandler<CapacityVerifyProgress>& onProgress) = 0;
    virtual DataConsistencyResult verifyReadConsistency(const std::string& rootPath, const std::string& targetName,
                                                        std::int64_t targetMegabytes, const Flag& shouldCancel,
                                                        const ProgressHandler<DataConsistencyProgress>& onProgress) = 0;
    virtual SustainedCacheProfileResult runProfile(const std::filesystem::path& targetDirectory,
                                                   const std::string& volumeName,
                                                   const std::optional<std::string>& diskBSDName,
                                                   std::int64_t totalMegabytes, std::int64_t chunkMegabytes,
                                                   const Flag& shouldCancel,
                                                   const ProgressHandler<SustainedCacheProfileProgress>& onProgress) = 0;
    virtual RandomSeekProfileResult runSeekProfile(const std::string& rootPath, const std::string& targetName,
                                                   std::int64_t samplesPerTier, const Flag& shouldCancel,
                                                   const ProgressHandler<RandomSeekProfileProgress>& onProgress) = 0;

    // This machine's engines.
    static std::shared_ptr<IntegrityBenchEngines> standard();
};

// Storage trouble the drives themselves may not report. Neither call fails: what cannot be read adds nothing,
// and a kernel log that could not be read says so.
class StorageForensics {
public:
    virtual ~StorageForensics() = default;
    virtual KernelLogScan scanKernelDiskErrorLog(std::int64_t lastHours, std::int64_t maxEvents) const = 0;
    // In the system's report folders.
    virtual std::vector<StoragePanicEvent> scanRecentStoragePanics(std::int64_t withinDays,
                                                                   std::int64_t maxResults) const = 0;
    // The report folders a scan could not read: finding no report there says nothing.
    virtual std::vector<std::filesystem::path> unreadablePanicFolders() const = 0;
    // Whether any report folder could be read.
    virtual bool readsAnyPanicFolder() const = 0;

    // This machine's kernel log and report folders.
    static std::shared_ptr<StorageForensics> standard();
};

}  // namespace drevon::app
