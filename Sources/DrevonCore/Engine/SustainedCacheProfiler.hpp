#pragma once
// Finds where a drive's fast write cache runs full: streams large uncached writes into one
// private scratch file, times every chunk, follows the drive's NVMe temperature between chunks and
// analyses the speed curve. The scratch file is gone when the call returns, whatever the outcome.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Engine/DriveTemperatureSource.hpp"
#include "DrevonCore/Engine/ProfilerError.hpp"
#include "DrevonCore/Models/ProfilerModels.hpp"
#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace drevon {

class SustainedCacheProfiler {
public:
    SustainedCacheProfiler();
    SustainedCacheProfiler(NVMeTelemetrySource nvmeReader, std::shared_ptr<host::VolumeInfoSource> volumes);

    // The total is held to 64…4096 MiB and the chunk to 4…32 MiB; whole chunks only are written.
    // Without `diskBSDName` no temperature is read. Throws ProfilerError (POSIX domain, errno as
    // code, the reason in words) when the folder cannot be written in, is read-only or in memory,
    // the volume lacks room for the run plus headroom, the scratch file cannot be made, or a chunk
    // cannot be written in full. Under sudo or pkexec the chunks are written with the invoking
    // user's rights.
    SustainedCacheProfileResult runProfile(const std::filesystem::path& targetDirectory, const std::string& volumeName,
                                           const std::optional<std::string>& diskBSDName,
                                           std::int64_t totalMegabytes, std::int64_t chunkMegabytes,
                                           const std::function<bool()>& shouldCancel,
                                           const std::function<void(const SustainedCacheProfileProgress&)>& onProgress);

    // Burst and tail speeds over a window of a fifth of the samples (one sample for four or fewer; the burst
    // ends where a fall starts within its window), the drop between them, the start of the fall that lasts to
    // the end of the run (heldFallStart), and throttling.
    static SustainedCacheProfileResult analyzeSamples(const std::string& volumeName, std::int64_t totalMB,
                                                      const std::vector<SustainedWriteSample>& samples,
                                                      std::optional<std::int64_t> tempStartCelsius,
                                                      std::optional<std::int64_t> tempPeakCelsius,
                                                      double elapsedSeconds, bool wasCancelled);

private:
    NVMeTelemetrySource nvmeReader_;
    std::shared_ptr<host::VolumeInfoSource> volumes_;
};

}  // namespace drevon
