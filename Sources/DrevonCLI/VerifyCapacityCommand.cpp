// drevon verify-capacity <folder-or-mount> [--mb 32]: writes a known pattern, reads it back cold and
// counts the blocks that did not survive, to unmask fake-capacity media. Its files are always removed.

#include <fmt/printf.h>

#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCLI/TestEngineRun.hpp"
#include "DrevonCore/Engine/CapacityIntegrityTester.hpp"

namespace drevon::cli {

void DrevonCLI::runVerifyCapacity(const CommandArguments& args) {
    const auto target = args.target();
    if (!target) exitWithUsage("Usage: drevon verify-capacity <writable-mount-or-folder> [--mb 32]");
    const auto result = runTestEngine("Capacity test error: ", [&] {
        return CapacityIntegrityTester().runIntegrityVerification(*target, targetDisplayName(*target),
                                                                  args.integer("--mb", 32), cancelOnInterruption(),
                                                                  {});
    });
    printLine(fmt::format("Capacity Integrity Verification [{}]: {}", result.passed ? "PASSED" : "FAILED",
                          result.verdictEN));
    printLine(fmt::sprintf("  Write: %.1f MB/s | Cold Read Verify: %.1f MB/s | Verified: %d/%d MiB | Corrupt: %d",
                           result.writeMBps, result.verifyReadMBps, result.blocksVerifiedOK, result.testedMegabytes,
                           result.corruptedBlocks));
    if (!result.passed) exitWithStatus(1);
}

}  // namespace drevon::cli
