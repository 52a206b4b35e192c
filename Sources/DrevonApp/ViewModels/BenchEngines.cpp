/*
 * Connects the bench and forensics interfaces to the engines that do the work. Each of the two
 * classes owns its engines by value and passes calls straight on, adding no checks, threads or
 * error handling, so results and exceptions reach the caller as the engine gives them. The classes
 * are private to this translation unit; the two standard() functions at the end create them, and
 * callers see only the interfaces.
 */
#include "DrevonApp/ViewModels/BenchEngines.hpp"

#include "DrevonCore/Engine/CapacityIntegrityTester.hpp"
#include "DrevonCore/Engine/DataConsistencyScanner.hpp"
#include "DrevonCore/Engine/KernelDriverTelemetryReader.hpp"
#include "DrevonCore/Engine/RandomSeekProfiler.hpp"
#include "DrevonCore/Engine/SmartSelfTestEngine.hpp"
#include "DrevonCore/Engine/StoragePanicForensicsScanner.hpp"
#include "DrevonCore/Engine/SustainedCacheProfiler.hpp"
#include "DrevonCore/Engine/VolumeIntegrityEngine.hpp"

namespace drevon::app {

namespace {

// The engines live as long as this object, so whatever state they hold carries over from one run
// to the next. No locking is added here: overlapping calls on one object meet in the same engine.
class MachineBench final : public IntegrityBenchEngines {
public:
    SmartSelfTestReport runSelfTest(const DriveDiagnosticReport& drive, SmartSelfTestKind kind,
                                    const Flag& shouldCancel, const StageHandler& onStageUpdate) override {
        // The flag and the handler are passed on by reference, not copied here, so the caller must
        // keep both alive until the call returns.
        return selfTestEngine_.runSelfTest(drive, kind, shouldCancel, onStageUpdate);
    }
    VolumeVerifyReport verifyVolume(const std::string& identifierOrMountPath, const std::string& volumeName) override {
        // Unlike the other runs, this one takes neither a cancel signal nor a progress handler: a
        // caller can only wait for its report.
        return integrityEngine_.verifyVolume(identifierOrMountPath, volumeName);
    }
    ThermalStressResult runThermalHealthBenchmark(const std::filesystem::path& targetDirectory,
                                                  const std::string& volumeName,
                                                  const std::optional<std::string>& diskBSDName,
                                                  std::int64_t sampleSizeMB,
                                                  const vyra::VyraProcessCancellation* cancellation,
                                                  const ProgressHandler<ferrow::DiskBenchmarkProgress>& onProgress) override {
        // Cancelled through a process cancellation object instead of the Flag the other
        // cancellable runs take. It is a pointer and is handed on unchecked, null included. The
        // same engine also serves verifyVolume.
        return integrityEngine_.runThermalHealthBenchmark(targetDirectory, volumeName, diskBSDName, sampleSizeMB,
                                                          cancellation, onProgress);
    }
    CapacityVerifyResult runIntegrityVerification(const std::filesystem::path& targetDirectory,
                                                  const std::string& volumeName, std::int64_t testSizeMB,
                                                  const Flag& shouldCancel,
                                                  const ProgressHandler<CapacityVerifyProgress>& onProgress) override {
        return capacityTester_.runIntegrityVerification(targetDirectory, volumeName, testSizeMB, shouldCancel,
                                                        onProgress);
    }
    DataConsistencyResult verifyReadConsistency(const std::string& rootPath, const std::string& targetName,
                                                std::int64_t targetMegabytes, const Flag& shouldCancel,
                                                const ProgressHandler<DataConsistencyProgress>& onProgress) override {
        return consistencyScanner_.verifyReadConsistency(rootPath, targetName, targetMegabytes, shouldCancel,
                                                         onProgress);
    }
    SustainedCacheProfileResult runProfile(const std::filesystem::path& targetDirectory, const std::string& volumeName,
                                           const std::optional<std::string>& diskBSDName, std::int64_t totalMegabytes,
                                           std::int64_t chunkMegabytes, const Flag& shouldCancel,
                                           const ProgressHandler<SustainedCacheProfileProgress>& onProgress) override {
        // The two megabyte counts are neighbours of the same type, so the compiler won't notice if
        // they are swapped: the total comes first, then the chunk.
        return slcProfiler_.runProfile(targetDirectory, volumeName, diskBSDName, totalMegabytes, chunkMegabytes,
                                       shouldCancel, onProgress);
    }
    RandomSeekProfileResult runSeekProfile(const std::string& rootPath, const std::string& targetName,
                                           std::int64_t samplesPerTier, const Flag& shouldCancel,
                                           const ProgressHandler<RandomSeekProfileProgress>& onProgress) override {
        return seekProfiler_.runSeekProfile(rootPath, targetName, samplesPerTier, shouldCancel, onProgress);
    }

private:
    SmartSelfTestEngine selfTestEngine_;
    VolumeIntegrityEngine integrityEngine_;
    CapacityIntegrityTester capacityTester_;
    DataConsistencyScanner consistencyScanner_;
    SustainedCacheProfiler slcProfiler_;
    RandomSeekProfiler seekProfiler_;
};

// The interface's methods are const, so the readers held here can be called only through const
// methods of their own.
class MachineForensics final : public StorageForensics {
public:
    KernelLogScan scanKernelDiskErrorLog(std::int64_t lastHours, std::int64_t maxEvents) const override {
        return kernelReader_.scanKernelDiskErrorLog(lastHours, maxEvents);
    }
    std::vector<StoragePanicEvent> scanRecentStoragePanics(std::int64_t withinDays,
                                                           std::int64_t maxResults) const override {
        // The std::nullopt is this class's own addition, as the interface has no such parameter.
        // The two folder queries below pass the same, so change all three together to keep the
        // events and the folder answers about the same input.
        return panicScanner_.scanRecentStoragePanics(std::nullopt, withinDays, maxResults);
    }
    std::vector<std::filesystem::path> unreadablePanicFolders() const override {
        return panicScanner_.unreadableFolders(std::nullopt);
    }
    bool readsAnyPanicFolder() const override { return panicScanner_.readsAnyFolder(std::nullopt); }

private:
    KernelDriverTelemetryReader kernelReader_;
    StoragePanicForensicsScanner panicScanner_;
};

}  // namespace

// Each call makes a new object with its own engines; callers that should share one must pass the
// pointer around. The shared pointer remembers the concrete type, so the engines are destroyed
// properly when the last holder lets go.
std::shared_ptr<IntegrityBenchEngines> IntegrityBenchEngines::standard() { return std::make_shared<MachineBench>(); }

// Also a fresh object on each call, built without arguments, so its readers must stay
// default-constructible.
std::shared_ptr<StorageForensics> StorageForensics::standard() { return std::make_shared<MachineForensics>(); }

}  // namespace drevon::app
