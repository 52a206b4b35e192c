// Re-reads the problematic blocks of a finished scan several times, to tell blocks that stay
// slow or unreadable from passing hiccups.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <optional>
#include <system_error>

#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCore/Engine/SurfaceScanFlags.hpp"
#include "DrevonCore/Engine/SurfaceScanTally.hpp"
#include "HostPlatform/Devices/UncachedIO.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/AlignedBuffer.hpp"
#include "PelorinCore/Engine/RawAccessHost.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace drevon {
namespace {

constexpr std::size_t maxBlocks = 64;
// A cell can hold many separate unreadable ranges; past this many in all, the rest are left unread so a
// badly failing medium still finishes its re-check in bounded time.
constexpr std::size_t maxRanges = 512;
constexpr std::int64_t fileBufferSize = 262144;
constexpr std::int64_t bufferAlignment = 4096;
constexpr std::uint64_t maxRawReRead = 1048576;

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

// One range to read again, with the sample it belongs to. For a block with several unreadable ranges,
// each result's sample names its own range as `problemRange`.
struct ReRead {
    SurfaceBlockSample sample;
    SurfaceByteRange range;
};

// The bytes to read again, block by block in scan order: every range of a block that could not be
// read (a cell may hold several, and a mapfile marks them all), else the read that failed or was slow;
// for samples saved before scans kept either, the sample's own offset and at least `leastLength` bytes.
std::vector<ReRead> rangesToReRead(const std::vector<SurfaceBlockSample>& blocks, std::int64_t leastLength) {
    std::vector<ReRead> reads;
    const auto add = [&](const SurfaceBlockSample& block, SurfaceByteRange range) {
        if (reads.size() < maxRanges) reads.push_back({block, range});
    };
    for (const auto& block : blocks) {
        if (block.unreadableRanges && !block.unreadableRanges->empty()) {
            for (const auto& range : *block.unreadableRanges) {
                auto sample = block;
                sample.problemRange = range;
                add(sample, range);
            }
        } else if (block.problemRange && block.problemRange->length > 0) {
            add(block, *block.problemRange);
        } else {
            add(block, {block.byteOffset, static_cast<std::uint64_t>(std::max(block.byteLength, leastLength))});
        }
    }
    return reads;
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

    const auto timedRead = [&](int fd, host::CacheMode mode, std::uint8_t* buffer, std::int64_t count,
                               std::uint64_t offset, std::optional<std::int64_t> blockSize) {
        const auto before = clock_->now();
        const auto n = pelorin::RawSourceReader::preadUncached(fd, mode, buffer, count, offset, blockSize);
        return Pass{std::max(secondsBetween(before, clock_->now()) * 1000, 0.01), n < 1};
    };

    if (isFileBased(summary.mode)) {
        pelorin::AlignedBuffer buffer(fileBufferSize, bufferAlignment);
        for (const auto& [block, range] : rangesToReRead(blocks, 4096)) {
            if (!block.filePath || block.filePath->empty()) continue;
            const auto count = std::min(static_cast<std::int64_t>(range.length), fileBufferSize);
            done.clear();
            for (std::size_t pass = 0; pass < passCount; ++pass) {
                if (isSet(shouldCancel)) return results;
                try {
                    const auto file = host::UncachedFile::open(*block.filePath, host::UncachedFile::Access::read);
                    done.push_back(timedRead(file.fd(), file.mode(), buffer.data(), count, range.offset, 0));
                } catch (const std::system_error&) {
                    done.push_back({1000, true});
                }
            }
            results.push_back(resultOf(block, done));
        }
        return results;
    }

    // Opened as the scan opens it, so the aliases a scan accepts name the same source here. Throws
    // std::system_error when it cannot be opened: nothing was verified.
    const host::FileDescriptor source(
        pelorin::RawAccessHost::current().openReadOnly(host::trimmingWhitespaceAndNewlines(summary.targetPath)));
    if (!source.isOpen()) {
        throw std::system_error(errno, std::generic_category(), "open " + summary.targetPath);
    }
    const auto mode = host::disableCache(source.get());
    const std::int64_t blockSize = pelorin::RawSourceReader::blockSize(source.get());
    const auto reads = rangesToReRead(blocks, 512);
    std::uint64_t largest = 0;
    for (const auto& read : reads) largest = std::max(largest, read.range.length);
    const auto bufferSize = static_cast<std::int64_t>(std::clamp<std::uint64_t>(largest, 4096, maxRawReRead));
    pelorin::AlignedBuffer buffer(static_cast<std::size_t>(bufferSize),
                                  static_cast<std::size_t>(std::max<std::int64_t>(bufferAlignment, blockSize)));
    for (const auto& [block, range] : reads) {
        const auto count = std::min(static_cast<std::int64_t>(range.length), bufferSize);
        done.clear();
        for (std::size_t pass = 0; pass < passCount; ++pass) {
            if (isSet(shouldCancel)) return results;
            done.push_back(timedRead(source.get(), mode, buffer.data(), count, range.offset, blockSize));
        }
        results.push_back(resultOf(block, done));
    }
    return results;
}

}  // namespace drevon
