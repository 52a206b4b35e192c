#pragma once
// Proves that a writable volume stores what it claims: fills free space in a private run folder
// with a pattern that depends only on a fresh run seed and the block number, flushes it to the
// medium and drops it from the page cache, then reads every block back uncached and compares it.
// The run folder is gone when the call returns, whatever the outcome.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "DrevonCore/Engine/CapacityVerifyError.hpp"
#include "DrevonCore/Engine/OverlappedBlockReader.hpp"
#include "DrevonCore/Engine/OverlappedBlockWriter.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace drevon {

class CapacityIntegrityTester {
public:
    static constexpr std::int64_t kBlockBytes = 1'048'576;
    static constexpr std::int64_t kBlocksPerPartFile = 64;

    CapacityIntegrityTester();
    // `write` is the call that puts one block down, `flush` the one that forces a written part file to
    // the medium and `read` one uncached read in the verify phase (writeThroughCache, flushToMedium and
    // OverlappedBlockReader::readBlock in a real run).
    explicit CapacityIntegrityTester(std::shared_ptr<host::VolumeInfoSource> volumes,
                                     OverlappedBlockWriter::WriteCall write = writeThroughCache,
                                     OverlappedBlockWriter::FlushCall flush = flushToMedium,
                                     OverlappedBlockReader::ReadCall read = OverlappedBlockReader::readBlock);

    // `testSizeMB` is held to 4…8192 blocks of 1 MiB. Throws CapacityVerifyError (a write that
    // fails names its part file and place, and says whether the run's files are gone), or
    // std::system_error when the volume cannot be told or the run folder cannot be made. Under
    // sudo or pkexec the data is written and flushed with the invoking user's rights.
    CapacityVerifyResult runIntegrityVerification(const std::filesystem::path& targetDirectory,
                                                  const std::string& volumeName, std::int64_t testSizeMB,
                                                  const std::function<bool()>& shouldCancel,
                                                  const std::function<void(const CapacityVerifyProgress&)>& onProgress);

    // The pattern of one block: xorshift64* words, little-endian, from a state made of the seed and
    // the block number. Bytes after the last whole word are left as they are.
    static void fillDeterministicBlock(std::span<std::uint8_t> block, std::int64_t blockIndex, std::uint64_t seed);

private:
    std::shared_ptr<host::VolumeInfoSource> volumes_;
    OverlappedBlockWriter::WriteCall write_;
    OverlappedBlockWriter::FlushCall flush_;
    OverlappedBlockReader::ReadCall read_;
};

}  // namespace drevon
