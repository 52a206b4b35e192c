// `drevon scan <folder> --mode files|deep` on a medium whose reads fail at chosen 4 KiB blocks: the CSV names the
// block that failed, within the file, not the start of the read that met it nor the start of the file, and the
// summary says the file was read no further. Every row of a file that read names where its reads began.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Support/BundleProgram.hpp"
#include "Support/FailingMedium.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t kMiB = 1 << 20;

// The CSV rows of failed reads, as "offset,length".
std::vector<std::string> badRows(const std::string& csv) {
    std::vector<std::string> rows;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(",Bad Block,") == std::string::npos) continue;
        // block_index,lba_512,byte_offset_hex,length_bytes,...
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',') && fields.size() < 4;) fields.push_back(cell);
        if (fields.size() == 4) rows.push_back(fields[2] + "," + fields[3]);
    }
    return rows;
}

TEST(FileScanPlaces, AFailedReadIsNamedByTheBlockThatFailed) {
    struct Case {
        const char* mode;
        std::uint64_t failingAt;  // within the medium's one file
        const char* row;
    };
    // The file scan reads a file's first 2 MiB in 256 KiB reads, the deep scan all of it in 1 MiB reads: each
    // failure lies inside a read, never at its start.
    const Case cases[] = {
        {"files", kMiB + 12 * 4096, "0x10C000,4096"},
        {"deep", 16 * kMiB + 5 * 4096, "0x1005000,4096"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        testsupport::TempDir dir("drevon-file-places");
        testsupport::FailingMedium medium(dir.path(), 24 * kMiB);
        if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
        medium.injectFaults({{c.failingAt, 4096}});
        const auto csv = dir / "scan.csv";
        const auto run = testsupport::drevon(
            {"scan", medium.mountPoint().string(), "--mode", c.mode, "--csv-out", csv.string()});
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_NE(run.standardOutput.find("Unread:   1 file(s) past the first read that failed in each"),
                  std::string::npos)
            << run.standardOutput;
        const auto rows = badRows(testsupport::readFile(csv));
        EXPECT_EQ(rows, std::vector<std::string>{c.row}) << testsupport::readFile(csv);
    }
}

}  // namespace
