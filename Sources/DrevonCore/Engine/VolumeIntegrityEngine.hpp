#pragma once
// Two volume-level tests: the disk utility's read-only file-system verification turned into a
// report, and the volume speed benchmark run while the drive's NVMe temperature is watched.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Engine/DriveTemperatureSource.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "FerrowCore/Models/DiskBenchmarkModels.hpp"
#include "HostPlatform/Clock.hpp"
#include "VyraKit/System/VyraProcessCancellation.hpp"
#include "VyraKit/System/VyraProcessResult.hpp"

namespace drevon {

class VolumeIntegrityEngine {
public:
    using ProgressHandler = std::function<void(const ferrow::DiskBenchmarkProgress&)>;
    using BenchmarkRunner = std::function<ferrow::DiskBenchmarkResult(
        const std::filesystem::path& targetDirectory, const std::string& volumeName, std::int64_t sampleSizeMB,
        const vyra::VyraProcessCancellation* cancellation, const ProgressHandler& onProgress)>;
    // Runs the disk utility with the given arguments; throws when it cannot be started.
    using ToolRunner = std::function<vyra::VyraProcessResult(const std::vector<std::string>& arguments)>;

    struct Collaborators {
        BenchmarkRunner benchmark;
        NVMeTelemetrySource nvmeReader;
        std::filesystem::path diskUtility;  // checked for being executable before each verification
        ToolRunner runDiskUtility;
        const host::Clock* clock = nullptr;
    };

    VolumeIntegrityEngine();
    explicit VolumeIntegrityEngine(Collaborators collaborators);

    // Never fails: a missing tool or a failed start becomes a failed report.
    VolumeVerifyReport verifyVolume(const std::string& identifierOrMountPath, const std::string& volumeName) const;

    static VolumeVerifyReport parseVerifyOutput(const std::string& targetIdentifier, const std::string& volumeName,
                                                std::int32_t exitCode, const std::string& rawOutput,
                                                double elapsedSeconds);

    // Throws whatever the benchmark throws. Temperatures are those of `diskBSDName` only, read at
    // most once per 1.2 s during the run.
    ThermalStressResult runThermalHealthBenchmark(const std::filesystem::path& targetDirectory,
                                                  const std::string& volumeName,
                                                  const std::optional<std::string>& diskBSDName,
                                                  std::int64_t sampleSizeMB,
                                                  const vyra::VyraProcessCancellation* cancellation,
                                                  const ProgressHandler& onProgress) const;

private:
    Collaborators with_;
};

}  // namespace drevon
