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
#include <thread>

#include "BuildPaths.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCoreTests/Support/InjectedFaultChecks.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"

namespace drevon {
namespace {

using namespace surfacetest;

constexpr std::uint64_t sector = kSector;
namespace fs = std::filesystem;

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t mediumBytes = 32 * MiB;
constexpr int cells = 16;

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
    expectReCheckConfirmsExactly(SurfaceLatencyScanner(), summary, injected);
    expectMapfileNamesExactly(summary, injected, read, dir_.path());
}

INSTANTIATE_TEST_SUITE_P(EveryRawOrder, FailingLoopDevice, ::testing::ValuesIn(kRawOrders), rawOrderName);

}  // namespace
}  // namespace drevon
