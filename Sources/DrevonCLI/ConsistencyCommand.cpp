// drevon consistency <path> [--mb 64]: reads the same data twice, uncached, and compares the SHA-256 of
// each chunk, to catch reads that do not return what was stored. Writes nothing.

#include <fmt/printf.h>

#include <cstring>

#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCLI/TestEngineRun.hpp"
#include "DrevonCore/Engine/DataConsistencyScanner.hpp"

namespace drevon::cli {

void DrevonCLI::runConsistencyCheck(const CommandArguments& args) {
    const auto target = args.target();
    if (!target) exitWithUsage("Usage: drevon consistency <folder-or-mount-or-file> [--mb 64]");
    const auto result = runTestEngine("Consistency check error: ", [&] {
        return DataConsistencyScanner().verifyReadConsistency(*target, targetDisplayName(*target),
                                                              args.integer("--mb", 64), cancelOnInterruption(), {});
    });
    printLine(fmt::format("Double-Read SHA-256 Consistency [{}]: {}", result.passed() ? "PASSED" : "FAILED",
                          result.verdictEN()));
    // A pass a cache served is marked where its speed is shown.
    const auto cached = [&](int pass) { return result.passAtMemorySpeed(pass) ? " (memory speed)" : ""; };
    printLine(fmt::sprintf("  Pass 1: %.1f MB/s%s | Pass 2: %.1f MB/s%s | Verified: %s (%d blocks) | Mismatches: %d",
                           result.pass1MBps, cached(1), result.pass2MBps, cached(2),
                           formatBytes(result.bytesVerifiedTwice), result.chunksCompared, result.hashMismatchCount));
    if (result.readFailures) {
        for (const auto& failure : *result.readFailures) {
            printLine(fmt::format("  Read failed: {} ({})", failure.path, std::strerror(failure.errnoCode)));
        }
    }
    if (result.unreadableFolderCount) {
        printLine(fmt::format("  Skipped: {} unreadable folder(s); the files inside them were not checked",
                              *result.unreadableFolderCount));
    }
    if (!result.passed()) exitWithStatus(1);
}

}  // namespace drevon::cli
