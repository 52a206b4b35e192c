// A real block device with bad sectors: a loop device over a medium served by a program whose reads
// fail at chosen places. Scanned in every raw order through the same read-only open a user's scan
// takes, the re-check confirms each bad range and nothing else, and the rescue tool's log reader finds
// exactly those sectors failed and every other sector the scan read marked as read.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCoreTests/Support/InjectedFaultChecks.hpp"
#include "Support/FailingMedium.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/TempDir.hpp"

namespace drevon {
namespace {

using namespace surfacetest;

constexpr std::uint64_t sector = kSector;
constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t mediumBytes = 32 * MiB;
constexpr int cells = 16;

// The sectors a clean run read: where the faults are placed, and what the mapfile must mark as read.
void collectSectorsReadByCleanRun(const SurfaceScanSummary& clean, std::set<std::uint64_t>& read) {
    ASSERT_EQ(clean.cellSamples.size(), static_cast<std::size_t>(cells));
    for (const auto& sample : clean.cellSamples) {
        ASSERT_TRUE(sample.readRange.has_value());
        addSectors(read, *sample.readRange);
    }
}

// The faults as the failing medium takes them: offset and length in bytes.
std::vector<std::pair<std::uint64_t, std::uint64_t>> mediumFaults(const std::vector<SurfaceByteRange>& faults) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (const auto& fault : faults) ranges.emplace_back(fault.offset, fault.length);
    return ranges;
}

// The medium, attached read-only to a loop device.
class FailingLoopDevice : public ::testing::TestWithParam<SurfaceScanMode> {
protected:
    void SetUp() override {
        if (medium_.unavailable()) GTEST_SKIP() << *medium_.unavailable();
    }

    void TearDown() override { EXPECT_TRUE(medium_.detach()); }

    SurfaceScanSummary scan() const {
        return SurfaceLatencyScanner().scanRawSource("/dev/" + medium_.kernelName(), "Loop", GetParam(), cells, 0,
                                                     100, {"disk0"});
    }

    testsupport::TempDir dir_;
    testsupport::FailingMediumDevice medium_{dir_.path(), mediumBytes};
};

TEST_P(FailingLoopDevice, ReCheckAndMapfileNameExactlyTheBadSectors) {
    // A clean run shows where this order reads; the faults go inside its cells' reads.
    const auto clean = scan();
    std::set<std::uint64_t> read;
    ASSERT_NO_FATAL_FAILURE(collectSectorsReadByCleanRun(clean, read));
    const auto inside = [&](int cell, std::uint64_t sectorsIn, std::uint64_t length) {
        const auto& range = *clean.cellSamples[static_cast<std::size_t>(cell)].readRange;
        return SurfaceByteRange{range.offset + std::min(sectorsIn * sector, range.length / 2), length};
    };
    // Two faults in one cell, one more in another, and in the linear orders one across a cell boundary.
    std::vector<SurfaceByteRange> injected = {inside(3, 20, 2 * sector), inside(3, 100, sector),
                                              inside(9, 8, 3 * sector)};
    if (GetParam() == SurfaceScanMode::fullLinear || GetParam() == SurfaceScanMode::reverseLinear) {
        injected.push_back({mediumBytes / 2 - sector, 2 * sector});
    }
    medium_.injectFaults(mediumFaults(injected));

    const auto summary = scan();
    expectReCheckConfirmsExactly(SurfaceLatencyScanner(), summary, injected);
    expectMapfileNamesExactly(summary, injected, read, dir_.path());
    expectCsvNamesExactly(summary, injected);
}

INSTANTIATE_TEST_SUITE_P(EveryRawOrder, FailingLoopDevice, ::testing::ValuesIn(kRawOrders), rawOrderName);

// The same medium scanned as the image file it is, without a loop device: its file system reads it in
// blocks of several sectors, yet the scan finds the failing sectors as exactly as on the device.
class FailingImageFile : public ::testing::TestWithParam<SurfaceScanMode> {
protected:
    void SetUp() override {
        if (medium_.unavailable()) GTEST_SKIP() << *medium_.unavailable();
    }

    SurfaceScanSummary scan() const {
        return SurfaceLatencyScanner().scanRawSource(medium_.file().string(), "Image", GetParam(), cells, 0, 100,
                                                     {"disk0"});
    }

    testsupport::TempDir dir_;
    testsupport::FailingMedium medium_{dir_.path(), mediumBytes};
};

TEST_P(FailingImageFile, MapfileNamesExactlyTheBadSectors) {
    const auto clean = scan();
    std::set<std::uint64_t> read;
    ASSERT_NO_FATAL_FAILURE(collectSectorsReadByCleanRun(clean, read));
    // Sector counts and places that no 4 KiB block lines up with.
    const auto& third = *clean.cellSamples[3].readRange;
    const auto& ninth = *clean.cellSamples[9].readRange;
    const std::vector<SurfaceByteRange> injected = {{third.offset + 9 * sector, 17 * sector},
                                                    {ninth.offset + 3 * sector, sector}};
    medium_.injectFaults(mediumFaults(injected));

    const auto summary = scan();
    expectReCheckConfirmsExactly(SurfaceLatencyScanner(), summary, injected);
    expectMapfileNamesExactly(summary, injected, read, dir_.path());
    expectCsvNamesExactly(summary, injected);
}

INSTANTIATE_TEST_SUITE_P(EveryRawOrder, FailingImageFile, ::testing::ValuesIn(kRawOrders), rawOrderName);

}  // namespace
}  // namespace drevon
