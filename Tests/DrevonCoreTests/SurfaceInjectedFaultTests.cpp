// A medium with bad sectors at known places (two in one cell, one across a cell boundary), scanned in
// every raw order: the re-check confirms each bad range and nothing else, and the rescue tool's own log reader finds exactly those sectors
// failed and every other sector the scan read marked as read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCoreTests/Support/InjectedFaultChecks.hpp"
#include "DrevonCoreTests/Support/SurfaceTestMedium.hpp"
#include "Support/TempDir.hpp"

namespace drevon {
namespace {

using namespace surfacetest;

constexpr std::uint64_t sector = kSector;
constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t imageBytes = 64 * MiB;
constexpr int cells = 16;

class InjectedFaultTest : public ::testing::TestWithParam<SurfaceScanMode> {
protected:
    void SetUp() override {
        surfacetest::makeImage(image_, imageBytes);
        fd_ = ::open(image_.c_str(), O_RDONLY);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override { ::close(fd_); }

    // With a 512-byte block size, so the scan can tell single sectors apart.
    SurfaceScanSummary scan(host::ManualClock& clock) const {
        return SurfaceLatencyScanner(clock).scanOpenFileDescriptor(fd_, imageBytes, sector, image_.string(), "Img",
                                                                   GetParam(), cells, 0, 100, {}, {}, {});
    }

    testsupport::TempDir dir_;
    std::filesystem::path image_ = dir_ / "disk.img";
    int fd_ = -1;
};

TEST_P(InjectedFaultTest, ReCheckAndMapfileNameExactlyTheBadSectors) {
    const bool linear = GetParam() == SurfaceScanMode::fullLinear || GetParam() == SurfaceScanMode::reverseLinear;

    // A clean run shows where this order reads; the faults go inside its first reads.
    host::ManualClock cleanClock;
    surfacetest::SurfaceTestMedium clean(cleanClock);
    std::vector<std::uint64_t> reads;
    std::uint64_t readSize = 0;
    {
        pelorin::ScopedRawReadSeam seam(clean);
        const auto summary = scan(cleanClock);
        reads = clean.readOffsets();
        readSize = static_cast<std::uint64_t>(summary.cellSamples.front().byteLength);
    }
    ASSERT_GE(reads.size(), 10U);
    // Two faults in one cell, one more in another, and in the linear orders one across a cell boundary.
    std::vector<SurfaceByteRange> injected = {{reads[3] + 20 * sector, 2 * sector},
                                              {reads[3] + 100 * sector, sector},
                                              {reads[9] + 8 * sector, 3 * sector}};
    if (linear) injected.push_back({imageBytes / 2 - sector, 2 * sector});

    host::ManualClock clock;
    surfacetest::SurfaceTestMedium medium(clock);
    for (const auto& range : injected) medium.failReads(range.offset, range.length);
    pelorin::ScopedRawReadSeam seam(medium);
    const auto summary = scan(clock);

    expectReCheckConfirmsExactly(SurfaceLatencyScanner(clock), summary, injected);

    std::set<std::uint64_t> read;
    if (linear) {
        addSectors(read, {0, imageBytes});
    } else {
        for (std::size_t i = 0; i < static_cast<std::size_t>(cells); ++i) addSectors(read, {reads[i], readSize});
    }
    expectMapfileNamesExactly(summary, injected, read, dir_.path());
    expectCsvNamesExactly(summary, injected);
}

INSTANTIATE_TEST_SUITE_P(EveryRawOrder, InjectedFaultTest, ::testing::ValuesIn(kRawOrders), rawOrderName);

}  // namespace
}  // namespace drevon
