// drevon seek-test <path>: random reads of 4 KiB to 1 MiB across the files under the target, with their
// latencies, IOPS and throughput per read size. Writes nothing.

#include <fmt/printf.h>

#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCLI/TestEngineRun.hpp"
#include "DrevonCore/Engine/RandomSeekProfiler.hpp"

namespace drevon::cli {

void DrevonCLI::runSeekTest(const CommandArguments& args) {
    const auto target = args.target();
    if (!target) exitWithUsage("Usage: drevon seek-test <folder-or-mount-or-file>");
    const auto result = runTestEngine("Random seek profile error: ", [&] {
        return RandomSeekProfiler().runSeekProfile(*target, targetDisplayName(*target), 40, cancelOnInterruption(),
                                                   {});
    });
    printLine(fmt::sprintf("Read-Only Random Access & Seek-Time Profile: %s (%.2fs)", result.targetName,
                           result.elapsedSeconds));
    printLine("  Verdict: " + result.verdictEN());
    for (const auto& tier : result.tiers) {
        printLine(fmt::sprintf("    • %s  avg %6.2f ms | P95 %6.2f ms | P99 %6.2f ms | %7.0f IOPS | %6.1f MB/s",
                               fittedTo(tier.blockSizeLabel, 7), tier.avgMs, tier.p95Ms, tier.p99Ms, tier.iops,
                               tier.throughputMBps));
    }
    if (result.readErrors > 0) exitWithStatus(1);
}

}  // namespace drevon::cli
