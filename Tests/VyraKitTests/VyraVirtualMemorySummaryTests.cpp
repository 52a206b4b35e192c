#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/System/KernelMemoryFigures.hpp"
#include "VyraKit/System/KestrinSparseDisks.hpp"
#include "VyraKit/System/VirtualMemorySummaryReading.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::writeFile;
using vyra::KernelMemoryFigures;
using vyra::VyraVirtualMemorySummary;

VyraVirtualMemorySummary summary(std::int64_t swapTotal, std::int64_t swapUsed) {
    return vyra::summarizeVirtualMemory({.physicalTotal = 8'000'000'000, .swapTotal = swapTotal, .swapUsed = swapUsed},
                                        std::nullopt, [] { return vyra::KestrinSparseDisks{}; });
}

TEST(VyraVirtualMemorySummary, BadgeTextsAndTokens) {
    EXPECT_EQ(summary(0, 0).compactBadgeText(), "");
    EXPECT_EQ(summary(2'147'483'648, 0).compactBadgeText(), "Swap 0 B / 2.15 GB");
    auto pooled = summary(4'000'000'000, 1'500'000);
    pooled.activeDiskPoolCount = 1;
    pooled.diskPoolVirtualBytes = 2'000'000'000;
    EXPECT_EQ(pooled.compactBadgeText(), "Pool 2.00 GB + Swap 1.5 MB");
    auto unusedWithPool = summary(4'000'000'000, 0);
    unusedWithPool.activeDiskPoolCount = 1;
    unusedWithPool.diskPoolVirtualBytes = 2'000'000'000;
    EXPECT_EQ(unusedWithPool.compactBadgeText(), "Pool 2.00 GB");

    EXPECT_EQ(summary(0, 0).virtualSpaceUsageText(), "0 B");
    EXPECT_EQ(summary(4'000'000'000, 1'500'000).virtualSpaceUsageText(), "1.5 MB / 4.00 GB");

    const struct {
        std::int64_t swapTotal;
        std::int64_t swapUsed;
        const char* token;
    } tokens[] = {{200'000'000'000, 1'000'000'000, "1.0G"}, {200'000'000'000, 999'999'999, "1000M"},
                  {200'000'000'000, 100'000'000'000, "100G"}, {200'000'000'000, 3'240'000'000, "3.2G"},
                  {1'000'000'000, 512'000'000, "512M"},       {9'990'000'000, 0, "10.0G"},
                  {10'000'000'000, 0, "10G"},                 {8'000'000'000, 0, "8.0G"},
                  {0, 0, "0G"}};
    for (const auto& t : tokens) EXPECT_EQ(summary(t.swapTotal, t.swapUsed).compactVirtualUsedToken(), t.token) << t.token;
}

TEST(VyraVirtualMemorySummary, PercentagesStayInRangeAndSumsSaturate) {
    auto over = summary(0, 0);
    over.physicalUsedBytes = 9'000'000'000;
    EXPECT_EQ(over.physicalUsedPercent(), 100);
    EXPECT_EQ(summary(0, 0).swapUsedPercent(), 0);
    auto huge = summary(INT64_MAX, INT64_MAX);
    huge.ramDiskTotalBytes = INT64_MAX;
    EXPECT_EQ(huge.totalVirtualUsedBytes(), INT64_MAX);
    EXPECT_EQ(huge.totalEffectiveMemoryCapacityBytes(), INT64_MAX);
}

TEST(VyraVirtualMemorySummary, AStatusMergesOverTheKernelWithoutScanning) {
    vyra::KestrinLiveStatus status;
    status.physicalTotalBytes = 16'000'000'000;
    status.physicalUsedBytes = 0;
    status.swapTotalBytes = 1'000;
    status.swapUsedBytes = 5'000'000;
    status.swapFileCount = 3;
    status.pressureLevel = "elevated";
    status.mountedRAMDiskCount = 1;
    status.ramDiskTotalBytes = 2'000'000'000;
    bool scanned = false;
    const auto merged = vyra::summarizeVirtualMemory(
        {.physicalTotal = 8'000'000'000, .physicalUsed = 3'000'000'000, .swapTotal = 2'000'000'000, .swapUsed = 10},
        status, [&] {
            scanned = true;
            return vyra::KestrinSparseDisks{};
        });
    EXPECT_FALSE(scanned);
    EXPECT_TRUE(merged.isKestrinRunning);
    EXPECT_EQ(merged.physicalTotalBytes, 16'000'000'000);
    EXPECT_EQ(merged.physicalUsedBytes, 3'000'000'000) << "a status without the figure keeps the kernel's";
    EXPECT_EQ(merged.swapTotalBytes, 2'000'000'000) << "the larger swap total";
    EXPECT_EQ(merged.swapUsedBytes, 5'000'000);
    EXPECT_EQ(merged.swapFileCount, 3);
    EXPECT_EQ(merged.pressureLevel, "elevated");
    EXPECT_EQ(merged.compactBadgeText(), "RAMDisk 2.00 GB + Swap 5.0 MB");
}

struct FakeProc : ::testing::Test {
    testsupport::TempDir root{"vyra-meminfo"};
    host::LinuxRoot linux{root.path()};

    void SetUp() override {
        fs::create_directories(root / "proc/pressure");
        writeFile(root / "proc/meminfo", "MemTotal:       24682156 kB\nMemFree:  1000 kB\nMemAvailable:   21380524 kB\n"
                                         "Zswap:              2048 kB\n");
    }
};

TEST_F(FakeProc, KernelFiguresAsFreeCountsThemAndSwapEncryptionByDevice) {
    writeFile(root / "proc/swaps",
              "Filename\tType\tSize\tUsed\tPriority\n/dev/dm-1 partition\t2097148\t1024\t-2\n");
    fs::create_directories(root / "dev");
    fs::create_directories(root / "sys/block/dm-1/dm");
    writeFile(root / "dev/dm-1", "");
    writeFile(root / "sys/block/dm-1/dm/uuid", "CRYPT-LUKS2-0123-swap\n");
    writeFile(root / "proc/pressure/memory", "some avg10=12.50 avg60=3.00 avg300=1.00 total=5\n"
                                             "full avg10=2.00 avg60=0.00 avg300=0.00 total=2\n");
    auto figures = vyra::readKernelMemoryAndSwap(linux);
    EXPECT_EQ(figures.physicalTotal, 24682156LL * 1024);
    EXPECT_EQ(figures.physicalUsed, (24682156LL - 21380524LL) * 1024);
    EXPECT_EQ(figures.compressed, 2048 * 1024);
    EXPECT_EQ(figures.swapTotal, 2097148LL * 1024);
    EXPECT_EQ(figures.swapUsed, 1024 * 1024);
    EXPECT_TRUE(figures.swapEncrypted);
    EXPECT_EQ(figures.pressureLevel, "warning");

    writeFile(root / "proc/swaps", "Filename\tType\tSize\tUsed\tPriority\n/dev/dm-1 partition\t2097148\t0\t-2\n"
                                   "/swapfile file\t1024\t0\t-3\n");
    EXPECT_FALSE(vyra::readKernelMemoryAndSwap(linux).swapEncrypted);
}

TEST_F(FakeProc, MissingSourcesGiveTheirFallbacks) {
    fs::remove(root / "proc/meminfo");
    const auto figures = vyra::readKernelMemoryAndSwap(linux);
    EXPECT_EQ(figures.physicalTotal, 0);
    EXPECT_EQ(figures.swapTotal, 0);
    EXPECT_TRUE(figures.swapEncrypted);
    EXPECT_EQ(figures.pressureLevel, "normal");
    const struct {
        double some;
        double full;
        const char* level;
    } levels[] = {{0, 0, "normal"}, {9.99, 0, "normal"}, {10, 0, "warning"}, {49, 9, "warning"},
                  {50, 0, "critical"}, {0, 10, "critical"}};
    for (const auto& l : levels) EXPECT_EQ(vyra::pressureLevelOfStalls(l.some, l.full), l.level) << l.some << " " << l.full;
}

TEST(KernelMemoryFigures, ThisMachineAsFreeShowsIt) {
    const auto run = testsupport::runProgram("/usr/bin/free", {"-b"});
    std::istringstream lines(run.standardOutput);
    std::string header;
    std::getline(lines, header);
    std::string label;
    std::int64_t total = 0;
    std::int64_t used = 0;
    std::int64_t swapTotal = 0;
    std::int64_t swapUsed = 0;
    std::string rest;
    lines >> label >> total >> used;
    std::getline(lines, rest);
    lines >> label >> swapTotal >> swapUsed;
    const auto figures = vyra::readKernelMemoryAndSwap();
    EXPECT_EQ(figures.physicalTotal, total);
    EXPECT_NEAR(static_cast<double>(figures.physicalUsed), static_cast<double>(used), 0.05 * static_cast<double>(total));
    EXPECT_EQ(figures.swapTotal, swapTotal);
    EXPECT_NEAR(static_cast<double>(figures.swapUsed), static_cast<double>(swapUsed), 64.0 * 1024 * 1024);
}

TEST(KestrinSparseDisks, MountedBundlesCountOnceFromTheFirstFolder) {
    testsupport::TempDir root("vyra-pools");
    const auto pools = root / "pools";
    const auto custom = root / "custom";
    const auto volumes = root / "volumes";
    for (const auto& folder : {pools / "Work.sparsebundle", pools / "Media.SparseBundle", pools / ".Hidden.sparsebundle",
                               pools / "notes.txt", custom / "Work.sparsebundle", custom / "Gone.sparsebundle",
                               custom / "...sparsebundle", volumes / "Work", volumes / "Media", volumes / "Hidden"}) {
        fs::create_directories(folder);
    }
    const auto disks = vyra::detectMountedKestrinSparseDisks({pools, root / "missing", custom}, {volumes});
    EXPECT_EQ(disks.count, 2);
    auto names = disks.names;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Media", "Work"}));
    EXPECT_GT(disks.totalCapacityBytes, 0);
    EXPECT_GE(disks.totalCapacityBytes, disks.usedBytes);
}

}  // namespace
