/*
 * Derives a run's figures from the requested sample size. One generator fills the pattern first
 * and the offsets after it, so changing the pattern's length or the order of the two moves the
 * random transfers.
 */
#include "FerrowCore/Engine/DiskBenchmarkPlan.hpp"

#include <algorithm>

namespace ferrow {
namespace {

class XorShift64 {
public:
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_;
    }

private:
    // Must not start at zero, since shifts and XOR would then yield zero forever.
    std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

// Few random transfers on small samples, one per 256 KiB on middling ones, capped for large ones.
std::size_t randomTransferCount(std::int64_t sampleSizeMB, std::int64_t blocks) {
    if (sampleSizeMB < 64) return 256;
    if (sampleSizeMB < 512) return static_cast<std::size_t>(blocks * 4);
    return 2048;
}

}  // namespace

std::int64_t DiskBenchmarkPlan::clampedBlocks(std::int64_t sampleSizeMB) {
    return std::min<std::int64_t>(std::max<std::int64_t>(sampleSizeMB, 8), 4096);
}

DiskBenchmarkPlan DiskBenchmarkPlan::make(std::int64_t sampleSizeMB) {
    DiskBenchmarkPlan plan;
    plan.blocks = clampedBlocks(sampleSizeMB);
    // Never 0, as the engine takes a remainder by it: 12 gives 1, 100 gives 8.
    plan.progressInterval = sampleSizeMB >= 12 ? plan.blocks / 12 : 1;

    XorShift64 generator;
    plan.pattern.resize(kBenchmarkBlockBytes);
    for (auto& byte : plan.pattern) byte = static_cast<std::uint8_t>(generator.next() * 29);

    const auto pages = static_cast<std::uint64_t>(plan.blocks) * (kBenchmarkBlockBytes / kBenchmarkPageBytes);
    plan.offsets.resize(randomTransferCount(sampleSizeMB, plan.blocks));
    // For 8 blocks there are 2048 pages, so the highest offset is 2047 * 4096 and its transfer
    // ends exactly at the file's end.
    for (auto& offset : plan.offsets) offset = generator.next() % pages * kBenchmarkPageBytes;
    return plan;
}

}  // namespace ferrow
