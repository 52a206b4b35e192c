// A real block device with bad sectors: a loop device over a medium served by a program whose reads
// fail at chosen places. Scanned in every raw order through the same read-only open a user's scan
// takes, the re-check confirms each bad range and nothing else, and the rescue tool's log reader finds
// exactly those sectors failed and every other sector the scan read marked as read.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "BuildPaths.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"

namespace drevon {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t mediumBytes = 32 * MiB;
constexpr std::uint64_t sector = 512;
constexpr int cells = 16;

// Sector numbers the rescue tool's log reader lists for one status ('+' or '-').
std::set<std::uint64_t> listedSectors(const fs::path& map, char status) {
    const auto run = testsupport::runProgram("/usr/bin/ddrescuelog", {"-l" + std::string(1, status), map.string()});
    std::set<std::uint64_t> sectors;
    std::istringstream in(run.standardOutput);
    for (std::uint64_t number = 0; in >> number;) sectors.insert(number);
    return sectors;
}

void addSectors(std::set<std::uint64_t>& sectors, const SurfaceByteRange& range) {
    for (auto at = range.offset; at < range.offset + range.length; at += sector) sectors.insert(at / sector);
}

// The medium, mounted in a folder of the test and attached read-only to a loop device.
class FailingLoopDevice : public ::testing::TestWithParam<SurfaceScanMode> {
protected:
    void SetUp() override {
        if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
            GTEST_SKIP() << "needs root and /dev/fuse";
        }
        fs::create_directories(mountPoint_);
        testsupport::writeFile(faults_, "");
        server_.emplace(fs::path(buildpaths::testProgramsDir) / "failing-medium",
                        std::vector<std::string>{mountPoint_.string(), std::to_string(mediumBytes), faults_.string()});
        if (!waitForMedium()) {
            GTEST_SKIP() << "the medium could not be mounted here";
        }
        device_.emplace(mountPoint_ / "medium");
        if (!device_->attached()) {
            GTEST_SKIP() << device_->failure();
        }
    }

    void TearDown() override {
        if (device_) {
            EXPECT_TRUE(device_->detach());
        }
        if (!server_) return;
        testsupport::runProgram("/usr/bin/fusermount3", {"-u", mountPoint_.string()});
        ::kill(server_->pid(), SIGTERM);
        server_->finish();
    }

    bool waitForMedium() const {
        for (int attempt = 0; attempt < 500 && !server_->hasEnded(); ++attempt) {
            struct stat status {};
            if (::stat((mountPoint_ / "medium").c_str(), &status) == 0 && status.st_size > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    SurfaceScanSummary scan() const {
        return SurfaceLatencyScanner().scanRawSource("/dev/" + device_->kernelName(), "Loop", GetParam(), cells, 0,
                                                     100, {"disk0"});
    }

    void injectFaults(const std::vector<SurfaceByteRange>& faults) const {
        std::string text;
        for (const auto& fault : faults) text += std::to_string(fault.offset) + " " + std::to_string(fault.length) + "\n";
        testsupport::writeFile(faults_, text);
    }

    testsupport::TempDir dir_;
    fs::path mountPoint_ = dir_ / "mount";
    fs::path faults_ = dir_ / "faults";
    std::optional<testsupport::RunningProgram> server_;
    std::optional<testsupport::AttachedImage> device_;
};

TEST_P(FailingLoopDevice, ReCheckAndMapfileNameExactlyTheBadSectors) {
    // A clean run shows where this order reads; the faults go inside two of its cells' reads.
    const auto clean = scan();
    ASSERT_EQ(clean.cellSamples.size(), static_cast<std::size_t>(cells));
    std::set<std::uint64_t> read;
    for (const auto& sample : clean.cellSamples) {
        ASSERT_TRUE(sample.readRange.has_value());
        addSectors(read, *sample.readRange);
    }
    const auto inside = [&](int cell, std::uint64_t sectorsIn, std::uint64_t length) {
        const auto& range = *clean.cellSamples[static_cast<std::size_t>(cell)].readRange;
        return SurfaceByteRange{range.offset + std::min(sectorsIn * sector, range.length / 2), length};
    };
    const std::vector<SurfaceByteRange> injected = {inside(3, 100, sector), inside(9, 8, 3 * sector)};
    injectFaults(injected);

    const auto summary = scan();
    ASSERT_EQ(summary.problematicBlocks.size(), injected.size());
    const auto results = SurfaceLatencyScanner().reVerifyProblematicBlocks(summary, 3);
    ASSERT_EQ(results.size(), injected.size());
    std::set<std::uint64_t> found;
    for (const auto& result : results) {
        EXPECT_TRUE(result.isConfirmedPermanentFault);
        EXPECT_EQ(result.errorCount, 3);
        ASSERT_TRUE(result.sample.problemRange.has_value());
        found.insert(result.sample.problemRange->offset);
    }
    EXPECT_EQ(found, (std::set<std::uint64_t>{injected[0].offset, injected[1].offset}));

    const auto map = dir_ / "scan.map";
    testsupport::writeFile(map, SurfaceLatencyScanner::exportDDRescueMapfile(summary));
    std::set<std::uint64_t> bad;
    for (const auto& range : injected) addSectors(bad, range);
    EXPECT_EQ(listedSectors(map, '-'), bad);
    for (const auto number : bad) read.erase(number);
    EXPECT_EQ(listedSectors(map, '+'), read);
}

INSTANTIATE_TEST_SUITE_P(EveryRawOrder, FailingLoopDevice,
                         ::testing::Values(SurfaceScanMode::quickZones, SurfaceScanMode::randomSeek,
                                           SurfaceScanMode::butterflySeek, SurfaceScanMode::fullLinear,
                                           SurfaceScanMode::reverseLinear),
                         [](const auto& info) { return std::string(rawValue(info.param)); });

}  // namespace
}  // namespace drevon
