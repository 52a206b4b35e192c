// Re-reads the problematic blocks of a finished scan several times, to tell blocks that stay
// slow or unreadable from passing hiccups.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>

#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCore/Engine/SurfaceScanFlags.hpp"
#include "DrevonCore/Engine/SurfaceScanTally.hpp"
#include "HostPlatform/Devices/UncachedIO.hpp"
#include "PelorinCore/Engine/AlignedBuffer.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace drevon {
namespace {

constexpr std::size_t maxBlocks = 64;
constexpr std::int64_t fileBufferSize = 262144;
constexpr std::int64_t bufferAlignment = 4096;

// One read of a block: how long it took and whether it failed.
struct Pass {
    double latencyMs;
    bool failed;
};

BlockReVerifyResult resultOf(const SurfaceBlockSample& sample, const std::vector<Pass>& passes) {
    BlockReVerifyResult result;
    result.sample = sample;
    result.passesRun = static_cast<std::int64_t>(passes.size());
    double sum = 0;
    result.minLatencyMs = std::numeric_limits<double>::max();
    for (const auto& pass : passes) {
        result.errorCount += pass.failed ? 1 : 0;
        result.minLatencyMs = std::min(result.minLatencyMs, pass.latencyMs);
        result.maxLatencyMs = std::max(result.maxLatencyMs, pass.latencyMs);
        sum += pass.latencyMs;
    }
    result.avgLatencyMs = sum / static_cast<double>(passes.size());
    result.isConfirmedPermanentFault = BlockReVerifyResult::isPermanentFault(result.errorCount, result.avgLatencyMs);
    return result;
}

}  // namespace

std::vector<BlockReVerifyResult> SurfaceLatencyScanner::reVerifyProblematicBlocks(const SurfaceScanSummary& summary,
                                                                                  int passes,
                                                                                  const Flag& shouldCancel) const {
    const auto passCount = static_cast<std::size_t>(std::clamp(passes, 1, 5));
    const auto& problematic = summary.problematicBlocks;
    const std::vector<SurfaceBlockSample> blocks(problematic.begin(),
                                                 problematic.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                           problematic.size(), maxBlocks)));
    std::vector<BlockReVerifyResult> results;
    if (blocks.empty()) return results;
    results.reserve(blocks.size());
    std::vector<Pass> done;
    done.reserve(passCount);

    const auto timedRead = [&](int fd, std::uint8_t* buffer, std::int64_t count, std::uint64_t offset,
                               std::optional<std::int64_t> blockSize, std::int64_t leastGood) {
        const auto before = clock_->now();
        const auto n = pelorin::RawSourceReader::preadAligned(fd, buffer, count, offset, blockSize);
        return Pass{std::max(secondsBetween(before, clock_->now()) * 1000, 0.01), n < leastGood};
    };

    if (isFileBased(summary.mode)) {
        pelorin::AlignedBuffer buffer(fileBufferSize, bufferAlignment);
        for (const auto& block : blocks) {
            if (isSet(shouldCancel)) return results;
            if (!block.filePath || block.filePath->empty()) continue;
            const auto count = std::min(std::max<std::int64_t>(block.byteLength, 4096), fileBufferSize);
            done.clear();
            for (std::size_t pass = 0; pass < passCount; ++pass) {
                try {
                    const auto file = host::UncachedFile::open(*block.filePath, host::UncachedFile::Access::read);
                    // The flagged bytes, wherever they lie in the file.
                    done.push_back(timedRead(file.fd(), buffer.data(), count, block.byteOffset, 0, 0));
                } catch (const std::system_error&) {
                    done.push_back({1000, true});
                }
            }
            results.push_back(resultOf(block, done));
        }
        return results;
    }

    // Throws std::system_error when the target cannot be opened: nothing was verified.
    const auto source = host::UncachedFile::open(summary.targetPath, host::UncachedFile::Access::read);
    const std::int64_t blockSize = pelorin::RawSourceReader::blockSize(source.fd());
    std::int64_t largest = 0;
    for (const auto& block : blocks) largest = std::max(largest, block.byteLength);
    const std::int64_t bufferSize = std::clamp<std::int64_t>(largest, 4096, 1048576);
    pelorin::AlignedBuffer buffer(static_cast<std::size_t>(bufferSize),
                                  static_cast<std::size_t>(std::max<std::int64_t>(bufferAlignment, blockSize)));
    for (const auto& block : blocks) {
        if (isSet(shouldCancel)) return results;
        const auto count = std::min(std::max<std::int64_t>(block.byteLength, 512), bufferSize);
        done.clear();
        for (std::size_t pass = 0; pass < passCount; ++pass) {
            done.push_back(timedRead(source.fd(), buffer.data(), count, block.byteOffset, blockSize, 1));
        }
        results.push_back(resultOf(block, done));
    }
    return results;
}

}  // namespace drevon
