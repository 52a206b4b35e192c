/*
 * Checks a scan's re-check results, rescue map and CSV against the injected faults. Each check
 * turns byte ranges into sets of sector numbers and compares the sets, so it does not matter how a
 * fault was split or joined into cells. Equal sets rule out both a missed sector and an extra one.
 */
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
    // The status is glued to the option, giving "-l+" or "-l-". The tool counts in 512-byte blocks
    // by default, which matches `kSector`.
    const auto run = testsupport::runProgram("/usr/bin/ddrescuelog", {"-l" + std::string(1, status), map.string()});
    std::set<std::uint64_t> sectors;
    std::istringstream in(run.standardOutput);
    for (std::uint64_t number = 0; in >> number;) sectors.insert(number);
    return sectors;
}

}  // namespace

void addSectors(std::set<std::uint64_t>& sectors, const drevon::SurfaceByteRange& range) {
    // Offset 1024 with length 1024 adds sectors 2 and 3. The offset must lie on a sector boundary;
    // a partly covered last sector counts as whole, and a zero length adds nothing.
    for (auto at = range.offset; at < range.offset + range.length; at += kSector) sectors.insert(at / kSector);
}

void expectReCheckConfirmsExactly(const drevon::SurfaceLatencyScanner& scanner, const drevon::SurfaceScanSummary& summary,
                                  const std::vector<drevon::SurfaceByteRange>& injected) {
    // Reads that were only slow (a busy machine) may be problematic too; the failed ones are the faults,
    // however they fall into cells: several in one cell, or one across two.
    const auto results = scanner.reVerifyProblematicBlocks(summary, 3);
    std::set<std::uint64_t> confirmed;
    std::set<std::uint64_t> expected;
    for (const auto& range : injected) addSectors(expected, range);
    for (const auto& result : results) {
        // A result without an error code was problematic for its speed alone, so none of its
        // repeated reads may have failed and it adds nothing to `confirmed`.
        if (!result.sample.errnoCode) {
            EXPECT_EQ(result.errorCount, 0);
            continue;
        }
        EXPECT_TRUE(result.isConfirmedPermanentFault);
        EXPECT_EQ(result.errorCount, 3);
        EXPECT_EQ(result.sample.errnoCode, EIO);
        ASSERT_TRUE(result.sample.problemRange.has_value());
        std::set<std::uint64_t> sectors;
        addSectors(sectors, *result.sample.problemRange);
        // `insert` reports false for a sector that an earlier result already covered, which
        // exposes overlapping re-checks that the set comparison below would hide.
        for (const auto number : sectors) EXPECT_TRUE(confirmed.insert(number).second) << "re-read twice: " << number;
    }
    EXPECT_EQ(confirmed, expected);
}

void expectMapfileNamesExactly(const drevon::SurfaceScanSummary& summary,
                               const std::vector<drevon::SurfaceByteRange>& injected, std::set<std::uint64_t> read,
                               const std::filesystem::path& folder) {
    const auto map = folder / "scan.map";
    testsupport::writeFile(map, drevon::SurfaceLatencyScanner::exportDDRescueMapfile(summary));
    std::set<std::uint64_t> bad;
    for (const auto& range : injected) addSectors(bad, range);
    EXPECT_EQ(listedSectors(map, '-'), bad);
    // `read` is the function's own copy, so failed sectors can be taken out of it. With sectors 0
    // to 7 read and 2 and 3 bad, the '+' list must be 0, 1, 4, 5, 6 and 7.
    for (const auto number : bad) read.erase(number);
    EXPECT_EQ(listedSectors(map, '+'), read);
}

void expectCsvNamesExactly(const drevon::SurfaceScanSummary& summary,
                           const std::vector<drevon::SurfaceByteRange>& injected) {
    std::set<std::uint64_t> expected;
    for (const auto& range : injected) addSectors(expected, range);
    std::set<std::uint64_t> named;
    std::istringstream rows(drevon::SurfaceLatencyScanner::exportCSV(summary, false));
    std::string row;
    std::getline(rows, row);  // the header
    while (std::getline(rows, row)) {
        // block_index,lba_512,byte_offset_hex,length_bytes,latency_ms,throughput_mbps,tier,errno,file_path
        std::vector<std::string> fields;
        std::istringstream cells(row);
        // A plain split at commas is enough, since the columns used come before the file path and
        // a comma there only adds fields at the end.
        for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
        ASSERT_GE(fields.size(), 7U) << row;
        if (fields[6] != "Bad Block") continue;
        const auto lba = std::stoull(fields[1]);
        // Both columns must give the same position: sector 2048 belongs with hexadecimal offset
        // 100000.
        EXPECT_EQ(std::stoull(fields[2], nullptr, 16), lba * kSector) << row;
        addSectors(named, {lba * kSector, std::stoull(fields[3])});
    }
    EXPECT_EQ(named, expected);
}

}  // namespace surfacetest
