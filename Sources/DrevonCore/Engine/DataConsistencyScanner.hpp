#pragma once
// Looks for silent read corruption without writing: reads files under a folder twice with the
// file cache disabled, hashes every 256 KiB chunk of both reads with SHA-256 and compares them. A
// chunk that reads differently while its file did not change points at the medium or the path to
// it. A byte budget bounds the run whatever the size of the volume. Reads that come at memory speed were served by
// a cache on the way, whatever the descriptor asked: each pass counts them, so that the verdict does not call that
// pass cold.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "DrevonCore/Engine/SurfaceScanError.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

namespace drevon {

class DataConsistencyScanner {
public:
    // Sees every chunk just read (pass 1 or 2) before it is hashed; a test can stand in for an
    // unstable medium by changing the bytes, or change the file itself.
    using ReadObserver = std::function<void(const std::filesystem::path& file, int pass, std::uint64_t offset,
                                            std::span<std::uint8_t> bytes)>;

    DataConsistencyScanner() = default;
    explicit DataConsistencyScanner(ReadObserver observer) : observer_(std::move(observer)) {}

    // `targetMegabytes` is held to 4…2048. A root that is a file checks that file alone. Throws
    // SurfaceScanError::noReadableFilesFound when nothing could be checked and the run was not
    // cancelled.
    DataConsistencyResult verifyReadConsistency(const std::string& rootPath, const std::string& targetName,
                                                std::int64_t targetMegabytes, const std::function<bool()>& shouldCancel,
                                                const std::function<void(const DataConsistencyProgress&)>& onProgress) const;

private:
    ReadObserver observer_;
};

}  // namespace drevon
