// drevon cache-cliff <folder-or-mount> [--mb 512]: writes steadily until the drive's fast write cache
// runs out and reports where the speed fell off. Its scratch file is always removed.

#include <algorithm>

#include <fmt/printf.h>

#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCLI/TestEngineRun.hpp"
#include "DrevonCore/Engine/SustainedCacheProfiler.hpp"

namespace drevon::cli {
namespace {

constexpr std::int64_t kChunkMB = 16;
constexpr std::int64_t kSmallestChunkMB = 4;

// Chunks of 16 MiB, or smaller ones in a run too short for as many of them as it takes to tell a cliff from the
// flush that closes the run.
std::int64_t chunkFor(std::int64_t totalMB) {
    const auto telling = static_cast<std::int64_t>(SustainedCacheProfileResult::fewestSamplesToTell);
    return std::clamp(totalMB / telling, kSmallestChunkMB, kChunkMB);
}

}  // namespace

void DrevonCLI::runCacheCliffProfile(const CommandArguments& args) {
    const auto target = args.target();
    if (!target) exitWithUsage("Usage: drevon cache-cliff <writable-folder-or-mount> [--mb 512]");
    const auto totalMB = args.integer("--mb", 512);
    const auto result = runTestEngine("SLC cache profile error: ", [&] {
        return SustainedCacheProfiler().runProfile(*target, targetDisplayName(*target), std::nullopt, totalMB,
                                                   chunkFor(totalMB), cancelOnInterruption(), {});
    });
    printLine(fmt::sprintf("Sustained SLC Cache Cliff Profile: %s (%d MiB in %.1fs)", result.volumeName,
                           result.totalMB, result.elapsedSeconds));
    printLine("  Verdict: " + result.verdictEN());
    const auto cliff =
        result.cacheCliffOffsetMB ? fmt::sprintf("%.0f MiB", *result.cacheCliffOffsetMB) : std::string("None");
    if (result.hadNoBurst()) {
        printLine(fmt::sprintf("  Burst Peak: none (the first writes ran at %.0f MB/s, slower than the tail) | "
                               "Sustained Tail: %.0f MB/s | Drop: none | Cliff: %s",
                               result.peakBurstMBps, result.sustainedTailMBps, cliff));
        return;
    }
    printLine(fmt::sprintf("  Burst Peak: %.0f MB/s | Sustained Tail: %.0f MB/s | Drop: %.0f%% | Cliff: %s",
                           result.peakBurstMBps, result.sustainedTailMBps, result.dropPercent, cliff));
}

}  // namespace drevon::cli
