#pragma once
// Measures how fast a mounted volume writes and reads: sequential 1 MiB and random 4 KiB passes
// on a temporary file in a folder of that volume, past the page cache. The run blocks its caller;
// progress is reported on the calling thread and cancellation is polled before every transfer.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "FerrowCore/Engine/DiskBenchmarkStorage.hpp"
#include "FerrowCore/Models/DiskBenchmarkModels.hpp"
#include "HostPlatform/Clock.hpp"
#include "VyraKit/System/VyraProcessCancellation.hpp"

namespace ferrow {

class DiskBenchmarkEngine {
public:
    DiskBenchmarkEngine();
    DiskBenchmarkEngine(std::shared_ptr<DiskBenchmarkStorage> storage, const host::Clock& clock);

    // `sampleSizeMB` is held to 8…4096. The folder's volume must have twice the sample free
    // (unless it reports no free space at all). The temporary file is gone when this returns,
    // whatever the outcome.
    //
    // Throws std::system_error when the folder cannot be read or a transfer fails (with the
    // failed call's errno), DiskOperationError::InsufficientDiskSpace, or
    // vyra::VyraProcessError::cancelled().
    DiskBenchmarkResult runBenchmark(const std::filesystem::path& targetDirectory, const std::string& volumeName,
                                     std::int64_t sampleSizeMB, const vyra::VyraProcessCancellation* cancellation,
                                     const std::function<void(const DiskBenchmarkProgress&)>& onProgress) const;

private:
    std::shared_ptr<DiskBenchmarkStorage> storage_;
    const host::Clock* clock_;
};

}  // namespace ferrow
