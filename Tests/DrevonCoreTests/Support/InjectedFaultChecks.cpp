#include "DrevonCoreTests/Support/InjectedFaultChecks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"

namespace surfacetest {

namespace {

// Sector numbers the rescue tool's log reader lists for one status ('+' or '-').
std::set<std::uint64_t> listedSectors(const std::filesystem::path& map, char status) {
    const auto run = testsupport::runProgram("/usr/bin/ddrescuelog", {"-l" + std::string(1, status), map.string()});
    std::set<std::uint64_t> sectors;
    std::istringstream in(run.standardOutput);
    for (std::uint64_t number = 0; in >> number;) sectors.insert(number);
    return sectors;
}

}  // namespace

void addSectors(std::set<std::uint64_t>& sectors, const drevon::SurfaceByteRange& range) {
    for (auto at = range.offset; at < range.offset + range.length; at += kSector) sectors.insert(at / kSector);
}

void expectReCheckConfirmsExactly(const drevon::SurfaceLatencyScanner& scanner, const drevon::SurfaceScanSummary& summary,
                                  const std::vector<drevon::SurfaceByteRange>& injected) {
    // Reads that were only slow (a busy machine) may be problematic too; the failed ones are the faults.
    const auto failed = std::count_if(summary.problematicBlocks.begin(), summary.problematicBlocks.end(),
                                      [](const auto& sample) { return sample.errnoCode.has_value(); });
    ASSERT_EQ(failed, static_cast<std::ptrdiff_t>(injected.size()));
    const auto results = scanner.reVerifyProblematicBlocks(summary, 3);
    ASSERT_EQ(results.size(), summary.problematicBlocks.size());
    std::set<std::uint64_t> found;
    std::set<std::uint64_t> expected;
    for (const auto& range : injected) expected.insert(range.offset);
    for (const auto& result : results) {
        if (!result.sample.errnoCode) {
            EXPECT_EQ(result.errorCount, 0);
            continue;
        }
        EXPECT_TRUE(result.isConfirmedPermanentFault);
        EXPECT_EQ(result.errorCount, 3);
        EXPECT_EQ(result.sample.errnoCode, EIO);
        ASSERT_TRUE(result.sample.problemRange.has_value());
        found.insert(result.sample.problemRange->offset);
    }
    EXPECT_EQ(found, expected);
}

void expectMapfileNamesExactly(const drevon::SurfaceScanSummary& summary,
                               const std::vector<drevon::SurfaceByteRange>& injected, std::set<std::uint64_t> read,
                               const std::filesystem::path& folder) {
    const auto map = folder / "scan.map";
    testsupport::writeFile(map, drevon::SurfaceLatencyScanner::exportDDRescueMapfile(summary));
    std::set<std::uint64_t> bad;
    for (const auto& range : injected) addSectors(bad, range);
    EXPECT_EQ(listedSectors(map, '-'), bad);
    for (const auto number : bad) read.erase(number);
    EXPECT_EQ(listedSectors(map, '+'), read);
}

}  // namespace surfacetest
