/*
 * Tests where the memory summary gets its numbers and how they are combined and shown. Kernel
 * figures are read from files below a root folder, mounted sparse disks are found by scanning
 * folders, and summarizeVirtualMemory joins them with an optional kestrin status; the scan is
 * passed in as a function and called only when there is no status. The readers run against file
 * trees built by the tests, and one test compares them with what the free program prints on the
 * machine at hand.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "HostPlatform/Paths.hpp"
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

// A summary with no status and no sparse disks, so that the swap figures are the only thing a test
// varies. Physical memory is always 8,000,000,000 bytes; tests overwrite further fields on the
// result.
VyraVirtualMemorySummary summary(std::int64_t swapTotal, std::int64_t swapUsed) {
    return vyra::summarizeVirtualMemory({.physicalTotal = 8'000'000'000, .swapTotal = swapTotal, .swapUsed = swapUsed},
                                        std::nullopt, [] { return vyra::KestrinSparseDisks{}; });
}

TEST(VyraVirtualMemorySummary, BadgeTextsAndTokens) {
    EXPECT_EQ(summary(0, 0).compactBadgeText(), "");
    // Sizes use decimal units: 2,147,483,648 bytes are 2.147 times 10^9 and appear as 2.15 GB.
    // Unused swap is still shown when there is nothing else to show.
    EXPECT_EQ(summary(2'147'483'648, 0).compactBadgeText(), "Swap 0 B / 2.15 GB");
    // Beside a pool, the swap part shrinks to the amount in use and loses its total; with nothing
    // in use, as in the next case, it disappears altogether.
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

    // The token shows the swap in use, or the total when none is used, which is why 8,000,000,000
    // with 0 used gives 8.0G. Below 10^9 bytes it counts in M, so 999,999,999 rounds to 1000M.
    // From 10^10 on the decimal is dropped, but 9.99 still has one and rounds to 10.0G.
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
    // 9 of 8 billion bytes would be 112.5 %, which is cut to 100.
    over.physicalUsedBytes = 9'000'000'000;
    EXPECT_EQ(over.physicalUsedPercent(), 100);
    // The swap total is zero here; the result must be 0 and not a division by zero.
    EXPECT_EQ(summary(0, 0).swapUsedPercent(), 0);
    // Adding these values as plain 64-bit integers would overflow, which is undefined for signed
    // types; the sums have to stop at the largest value.
    auto huge = summary(INT64_MAX, INT64_MAX);
    huge.ramDiskTotalBytes = INT64_MAX;
    EXPECT_EQ(huge.totalVirtualUsedBytes(), INT64_MAX);
    EXPECT_EQ(huge.totalEffectiveMemoryCapacityBytes(), INT64_MAX);
}

TEST(VyraVirtualMemorySummary, AStatusMergesOverTheKernelWithoutScanning) {
    vyra::KestrinLiveStatus status;
    status.physicalTotalBytes = 16'000'000'000;
    // Zero means that the status does not know the figure, so the kernel's value has to survive
    // the merge.
    status.physicalUsedBytes = 0;
    // Far below the kernel's 2,000,000,000, so taking the status value blindly would show up as a
    // wrong total.
    status.swapTotalBytes = 1'000;
    status.swapUsedBytes = 5'000'000;
    status.swapFileCount = 3;
    status.pressureLevel = "elevated";
    status.mountedRAMDiskCount = 1;
    status.ramDiskTotalBytes = 2'000'000'000;
    // Set by the callback alone, so it proves whether the disk scan was called.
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

TEST(VyraVirtualMemorySummary, WithoutAStatusTheScannedSparseDisksJoinTheKernelFigures) {
    // With no status the callback's result is used. Its fields are, in order, the number of disks,
    // their virtual size, the bytes really occupied and their names.
    const auto alone = vyra::summarizeVirtualMemory(
        {.physicalTotal = 8'000'000'000, .physicalUsed = 3'000'000'000, .compressed = 0, .swapTotal = 2'000'000'000,
         .swapUsed = 10, .swapEncrypted = false, .pressureLevel = "warning"},
        std::nullopt, [] { return vyra::KestrinSparseDisks{2, 64'000'000'000, 1'000'000'000, {"Work", "Media"}}; });
    EXPECT_FALSE(alone.isKestrinRunning);
    EXPECT_EQ(alone.swapFileCount, 0);
    EXPECT_EQ(alone.physicalUsedBytes, 3'000'000'000);
    EXPECT_FALSE(alone.swapEncrypted);
    EXPECT_EQ(alone.pressureLevel, "warning");
    EXPECT_EQ(alone.mountedSparseDiskCount, 2);
    EXPECT_EQ(alone.sparseDiskVirtualBytes, 64'000'000'000);
    EXPECT_EQ(alone.sparseDiskActualBytes, 1'000'000'000);
    EXPECT_EQ(alone.sparseDiskNames, (std::vector<std::string>{"Work", "Media"}));
    // Pools, RAM disks and frozen applications are known from a status only, so without one they
    // stay at zero.
    EXPECT_EQ(alone.activeDiskPoolCount + alone.mountedRAMDiskCount + alone.frozenAppCount, 0);
    EXPECT_EQ(alone.compactBadgeText(), "vDisk 64.00 GB + Swap 10 B");
}

// A small proc tree in a temporary folder, read through a LinuxRoot. root must be declared before
// linux, which is built from its path. There is no swaps file and no pressure file at first; a
// test that needs them writes its own.
struct FakeProc : ::testing::Test {
    testsupport::TempDir root{"vyra-meminfo"};
    host::LinuxRoot linux{root.path()};

    void SetUp() override {
        fs::create_directories(root / "proc/pressure");
        // MemFree is set far below MemAvailable, so a reader that subtracted the wrong one from
        // the total would give a clearly different result.
        writeFile(root / "proc/meminfo", "MemTotal:       24682156 kB\nMemFree:  1000 kB\nMemAvailable:   21380524 kB\n"
                                         "Zswap:              2048 kB\n");
    }
};

TEST_F(FakeProc, KernelFiguresAsFreeCountsThemAndSwapEncryptionByDevice) {
    writeFile(root / "proc/swaps",
              "Filename\tType\tSize\tUsed\tPriority\n/dev/dm-1 partition\t2097148\t1024\t-2\n");
    fs::create_directories(root / "dev");
    fs::create_directories(root / "sys/block/dm-1/dm");
    // An empty ordinary file serves as the device node; the reader only needs the name to resolve.
    writeFile(root / "dev/dm-1", "");
    // The device mapper puts the type of a mapping at the start of its uuid, and CRYPT marks an
    // encrypted one.
    writeFile(root / "sys/block/dm-1/dm/uuid", "CRYPT-LUKS2-0123-swap\n");
    // Of these figures, some avg10 at 12.50 lies between 10 and 50 and full avg10 at 2.00 is below
    // 10, which together make a warning.
    writeFile(root / "proc/pressure/memory", "some avg10=12.50 avg60=3.00 avg300=1.00 total=5\n"
                                             "full avg10=2.00 avg60=0.00 avg300=0.00 total=2\n");
    auto figures = vyra::readKernelMemoryAndSwap(linux);
    EXPECT_EQ(figures.physicalTotal, 24682156LL * 1024);
    // In use means total less available: 24,682,156 less 21,380,524 is 3,301,632 kB, turned into
    // bytes by the factor 1024.
    EXPECT_EQ(figures.physicalUsed, (24682156LL - 21380524LL) * 1024);
    EXPECT_EQ(figures.compressed, 2048 * 1024);
    EXPECT_EQ(figures.swapTotal, 2097148LL * 1024);
    EXPECT_EQ(figures.swapUsed, 1024 * 1024);
    EXPECT_TRUE(figures.swapEncrypted);
    EXPECT_EQ(figures.pressureLevel, "warning");
}

// dm-1 is an encrypted container, dm-2 a logical volume inside it, dm-3 a plain logical volume; the swap file lies
// on the file system of dm-2.
TEST_F(FakeProc, SwapIsEncryptedWhenEveryAreaLiesOnACryptMapping) {
    for (const auto& [name, uuid] : {std::pair{"dm-1", "CRYPT-LUKS2-0123-luks"}, std::pair{"dm-2", "LVM-abc-swap"},
                                     std::pair{"dm-3", "LVM-abc-plain"}}) {
        writeFile(root / "sys/block" / name / "dm/uuid", std::string(uuid) + "\n");
        writeFile(root / "dev" / name, "");
    }
    // The slaves folder names the devices that a mapping stands on. dm-2 is not a crypt mapping by
    // its own uuid, so the reader has to go down to dm-1 to see that it is encrypted.
    fs::create_directories(root / "sys/block/dm-2/slaves/dm-1");
    fs::create_directories(root / "dev/mapper");
    // Swap may be listed under a mapper name; the link leads from there to the kernel's name dm-2,
    // under which the sys tree is arranged.
    fs::create_symlink("../dm-2", root / "dev/mapper/vg-swap");
    writeFile(root / "swapfile", "");
    struct stat swapfile {};
    // The real device number of the temporary folder's file system is needed, because that is what
    // a reader gets when it asks for the swap file. The link made below ties this number to dm-2.
    ASSERT_EQ(::stat((root / "swapfile").c_str(), &swapfile), 0);
    fs::create_directories(root / "sys/dev/block");
    fs::create_symlink("../../block/dm-2", root / fmt::format("sys/dev/block/{}:{}", major(swapfile.st_dev),
                                                              minor(swapfile.st_dev)));
    // A single area that is not encrypted makes the whole answer false, as does one that cannot be
    // traced: zram0 has no entry in this tree, and the file /gone does not exist.
    const struct {
        const char* areas;
        bool encrypted;
    } cases[] = {{"/dev/dm-1 partition 1024 0 -2\n", true},
                 {"/dev/mapper/vg-swap partition 1024 0 -2\n", true},
                 {"/swapfile file 1024 0 -2\n", true},
                 {"/dev/dm-3 partition 1024 0 -2\n", false},
                 {"/dev/dm-1 partition 1024 0 -2\n/dev/zram0 partition 1024 0 100\n", false},
                 {"/dev/dm-1 partition 1024 0 -2\n/gone file 1024 0 -3\n", false}};
    for (const auto& c : cases) {
        writeFile(root / "proc/swaps", std::string("Filename\tType\tSize\tUsed\tPriority\n") + c.areas);
        EXPECT_EQ(vyra::readKernelMemoryAndSwap(linux).swapEncrypted, c.encrypted) << c.areas;
    }
}

TEST_F(FakeProc, MissingSourcesGiveTheirFallbacks) {
    fs::remove(root / "proc/meminfo");
    const auto figures = vyra::readKernelMemoryAndSwap(linux);
    EXPECT_EQ(figures.physicalTotal, 0);
    EXPECT_EQ(figures.swapTotal, 0);
    // No swaps file was written either. With no swap area there is none that is unencrypted, so
    // the answer is true.
    EXPECT_TRUE(figures.swapEncrypted);
    EXPECT_EQ(figures.pressureLevel, "normal");
    // Limits count from their exact value: 9.99 is still normal and 10 is a warning, while 49 with
    // 9 stays a warning. Critical needs some at 50 or full at 10, and either one is enough.
    const struct {
        double some;
        double full;
        const char* level;
    } levels[] = {{0, 0, "normal"}, {9.99, 0, "normal"}, {10, 0, "warning"}, {49, 9, "warning"},
                  {50, 0, "critical"}, {0, 10, "critical"}};
    for (const auto& l : levels) EXPECT_EQ(vyra::pressureLevelOfStalls(l.some, l.full), l.level) << l.some << " " << l.full;
}

// The zero defaults remain if the output of free cannot be parsed, so the comparison of totals
// fails instead of using random values.
struct FreeFigures {
    std::int64_t total = 0;
    std::int64_t used = 0;
    std::int64_t swapTotal = 0;
    std::int64_t swapUsed = 0;
};

// Reads the total and used columns from the two rows of free, in bytes because of -b. The first
// getline skips the heading; the second discards the rest of the memory row, since reading with >>
// stops in the middle of a line.
FreeFigures freeShows() {
    std::istringstream lines(testsupport::runProgram("/usr/bin/free", {"-b"}).standardOutput);
    FreeFigures shown;
    std::string skipped;
    std::getline(lines, skipped);
    lines >> skipped >> shown.total >> shown.used;
    std::getline(lines, skipped);
    lines >> skipped >> shown.swapTotal >> shown.swapUsed;
    return shown;
}

// Memory in use moves while `free` runs, so its figure is taken between two readings of ours; other programs on
// the machine can move it more than that, so a few tries are allowed. A few MiB tell `free`'s own count (total
// less available) from the older one (less free, buffers and cache), which lies hundreds of MiB away.
TEST(KernelMemoryFigures, ThisMachineAsFreeShowsIt) {
    constexpr std::int64_t kSlack = 16 << 20;
    bool usedMatched = false;
    for (int attempt = 0; attempt < 5 && !usedMatched; ++attempt) {
        const auto before = vyra::readKernelMemoryAndSwap();
        const auto shown = freeShows();
        const auto after = vyra::readKernelMemoryAndSwap();
        // Totals must agree on every attempt; only the memory in use is allowed to miss and be
        // tried again.
        EXPECT_EQ(before.physicalTotal, shown.total);
        EXPECT_EQ(before.swapTotal, shown.swapTotal);
        EXPECT_NEAR(static_cast<double>(before.swapUsed), static_cast<double>(shown.swapUsed), 64.0 * 1024 * 1024);
        // Usage can rise or fall between the two readings, so the range runs from the smaller to
        // the larger one, widened by 16 MiB on both sides.
        usedMatched = shown.used >= std::min(before.physicalUsed, after.physicalUsed) - kSlack &&
                      shown.used <= std::max(before.physicalUsed, after.physicalUsed) + kSlack;
    }
    EXPECT_TRUE(usedMatched);
}

TEST(KestrinSparseDisks, MountedBundlesCountOnceFromTheFirstFolder) {
    testsupport::TempDir root("vyra-pools");
    const auto pools = root / "pools";
    const auto custom = root / "custom";
    const auto volumes = root / "volumes";
    // Work lies in two folders and counts once. Gone has no volume and notes.txt is no bundle. The
    // hidden one is skipped although a volume named Hidden exists. Without its extension, the last
    // bundle is named .., which would lead out of the volumes folder to its parent and seem
    // mounted.
    for (const auto& folder : {pools / "Work.sparsebundle", pools / "Media.SparseBundle", pools / ".Hidden.sparsebundle",
                               pools / "notes.txt", custom / "Work.sparsebundle", custom / "Gone.sparsebundle",
                               custom / "...sparsebundle", volumes / "Work", volumes / "Media", volumes / "Hidden"}) {
        fs::create_directories(folder);
    }
    // The missing folder stands in the middle, so that a scan which gave up there would never
    // reach custom.
    const auto disks = vyra::detectMountedKestrinSparseDisks({pools, root / "missing", custom}, {volumes});
    EXPECT_EQ(disks.count, 2);
    auto names = disks.names;
    // Folder entries come in no fixed order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Media", "Work"}));
    EXPECT_GT(disks.totalCapacityBytes, 0);
    EXPECT_GE(disks.totalCapacityBytes, disks.usedBytes);
}

TEST(KestrinSparseDisks, ANameLeadsStraightIntoTheVolumesFolderOrNowhere) {
    const fs::path volumes = "/Volumes";
    // Joining a path with an absolute one such as /etc discards the left side, so such a name
    // would leave the volumes folder without any dots in it.
    for (const char* refused : {"", ".", "..", "/", "../etc", "a/b", "/etc"}) {
        EXPECT_EQ(vyra::kestrinVolumePath(volumes, refused), std::nullopt) << refused;
    }
    // Three dots, leading dots followed by text, and a tilde are ordinary file names; spaces at
    // the ends belong to the name and must not be trimmed.
    for (const char* taken : {"Work", "...", "..Work", " Media ", "~"}) {
        const auto path = vyra::kestrinVolumePath(volumes, taken);
        ASSERT_TRUE(path) << taken;
        // Normalizing resolves .. in the text, so a name that climbed out would show a different
        // parent here.
        EXPECT_EQ(path->lexically_normal().parent_path(), volumes) << taken;
        EXPECT_EQ(path->filename(), taken);
    }
}

TEST(KestrinSparseDisks, TheConfigurationAddsItsCustomPoolFolderTrimmedAndAsWritten) {
    const auto defaultFolder = host::paths::caches() / "Kestrin" / "Pools";
    const auto config = host::paths::applicationSupport() / "Kestrin" / "config.json";
    // Has to run before the first configuration is written, as it checks the result without one.
    EXPECT_EQ(vyra::kestrinPoolFolders(), std::vector<fs::path>{defaultFolder}) << "no configuration";
    const struct {
        const char* document;
        const char* custom;  // null: no second folder
    } cases[] = {{R"({"customPoolDirectory": " /srv/pools\n"})", "/srv/pools"},
                 {R"({"customPoolDirectory": "~/Pools"})", "~/Pools"},
                 {R"({"customPoolDirectory": "  \t "})", nullptr},
                 {R"({"customPoolDirectory": 7})", nullptr},
                 {R"(["/srv/pools"])", nullptr},
                 {R"({"customPoolDirectory": )", nullptr}};
    for (const auto& c : cases) {
        writeFile(config, c.document);
        auto expected = std::vector<fs::path>{defaultFolder};
        if (c.custom) expected.emplace_back(c.custom);
        EXPECT_EQ(vyra::kestrinPoolFolders(), expected) << c.document;
    }
    // The file lies in the shared application support folder, so it must not stay there for other
    // tests to find.
    fs::remove(config);
}

}  // namespace
