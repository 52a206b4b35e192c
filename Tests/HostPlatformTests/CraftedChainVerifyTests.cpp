// `drevon verify` of crafted media on loop devices: a chain of clusters that comes back on itself, or runs through
// the whole volume under an entry that states 2^62 bytes, is read no more than a healthy volume. What the medium is asked for is counted by the
// medium itself, so the test holds however busy the machine is.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <optional>

#include "FileSystemLayouts.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/ProbedListing.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;

struct VerifyReads {
    testsupport::ProgramRun run;
    std::uint64_t bytes = 0;  // asked of the medium while it ran
};

// `drevon verify` of a loop device over `image`; none where the medium cannot be served here.
std::optional<VerifyReads> verifyCounted(const fs::path& image, const fs::path& folder, std::string& unavailable) {
    fs::create_directories(folder);
    testsupport::FailingMediumDevice medium(folder, fs::file_size(image), std::chrono::milliseconds(0), image);
    if (medium.unavailable()) {
        unavailable = *medium.unavailable();
        return std::nullopt;
    }
    const auto before = medium.medium().reads().size();
    VerifyReads counted;
    counted.run = testsupport::runBundleProgram("MacOS/drevon", {"verify", "/dev/" + medium.kernelName()});
    const auto reads = medium.medium().reads();
    counted.bytes = std::accumulate(reads.begin() + static_cast<std::ptrdiff_t>(std::min(before, reads.size())),
                                    reads.end(), std::uint64_t{0},
                                    [](std::uint64_t sum, const auto& read) { return sum + read.second; });
    return counted;
}

TEST(CraftedChainVerify, ACraftedChainIsReadNoMoreThanAHealthyVolume) {
    testsupport::TempDir dir("drevon-verify-crafted");
    const auto exfat = testsupport::formattedImage(dir / "card.img", "/usr/sbin/mkfs.exfat", {"-c", "4K", "-L", "CARD"});
    const auto fat32 =
        testsupport::formattedImage(dir / "stick.img", "/usr/sbin/mkfs.vfat", {"-F", "32", "-s", "8", "-n", "STICK"}, 64);
    struct Case {
        std::string name;
        fs::path healthy;
        fs::path crafted;
    };
    using sample::CraftedChain;
    const std::vector<Case> cases{
        {"exFAT bitmap, a loop", exfat, sample::exfatWithCraftedChain(exfat, 0x81, CraftedChain::loop, dir / "1.img")},
        {"exFAT up-case table, every cluster", exfat,
         sample::exfatWithCraftedChain(exfat, 0x82, CraftedChain::throughEveryCluster, dir / "2.img")},
        {"exFAT allocation table as long as the volume", exfat, sample::exfatWithLongTable(exfat, dir / "4.img")},
        // (A FAT32 root folder through every cluster is read whole by fsck.fat itself, once.)
        {"FAT32 root folder, a loop", fat32, sample::fat32WithCraftedRoot(fat32, CraftedChain::loop, dir / "3.img")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string unavailable;
        const auto healthy = verifyCounted(c.healthy, dir / (c.name + " healthy"), unavailable);
        if (!healthy) GTEST_SKIP() << unavailable;
        EXPECT_EQ(healthy->run.exitCode, 0) << healthy->run.standardOutput << healthy->run.standardError;
        const auto crafted = verifyCounted(c.crafted, dir / (c.name + " crafted"), unavailable);
        ASSERT_TRUE(crafted) << unavailable;
        EXPECT_NE(crafted->run.standardOutput.find("Volume Verification ["), std::string::npos)
            << crafted->run.standardOutput << crafted->run.standardError;
        // Room for another program's probe of the new disk; an unbounded chain reads its clusters 65,536 times.
        EXPECT_LE(crafted->bytes, healthy->bytes + fs::file_size(c.crafted) / 4)
            << "healthy: " << healthy->bytes << " bytes";
    }
}

// fsck.fat read a FAT32 whose root folder runs through every cluster for as long as that took (71 s on a slow
// medium), and the verification waited. A checker has a time limit by the volume's size (20 s and 1 s for each 64
// MiB); past it the volume is not checked, and the answer says why. The medium here answers each read in 500 ms,
// so fsck.fat's read of the whole chain takes far longer than the limit.
TEST(CraftedChainVerify, ACheckerPastItsTimeLimitLeavesTheVolumeNotChecked) {
    testsupport::TempDir dir("drevon-verify-deadline");
    const auto fat32 =
        testsupport::formattedImage(dir / "stick.img", "/usr/sbin/mkfs.vfat", {"-F", "32", "-n", "STICK"}, 64);
    const auto crafted = sample::fat32WithCraftedRoot(fat32, sample::CraftedChain::throughEveryCluster, dir / "c.img");
    fs::create_directories(dir / "medium");
    testsupport::FailingMediumDevice medium(dir / "medium", fs::file_size(crafted), std::chrono::milliseconds(500),
                                            crafted);
    if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
    // The disk's contents are probed (slowly) before the check starts.
    testsupport::probedLine("/dev/" + medium.kernelName() + " ", medium.kernelName(), "STICK");
    // The chain runs on to the volume's end: fsck.fat reads it at most 1 MiB a read, so that it reaches 50 MiB
    // only after the limit has long passed (a probe of the disk reads its last sectors, past 60 MiB).
    const auto lateChain = [&] { return medium.medium().readsTouching(50 << 20, 10 << 20); };
    const auto readsBefore = lateChain();
    const auto started = std::chrono::steady_clock::now();
    const auto run = testsupport::runBundleProgram("MacOS/drevon", {"verify", "/dev/" + medium.kernelName()});
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(lateChain(), readsBefore) << "the checker ran on past its limit";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.standardOutput.find("Volume Verification [NOT CHECKED]: Not checked: fsck.fat did not finish "
                                      "within 21 s."),
              std::string::npos)
        << run.standardOutput << run.standardError;
    EXPECT_GE(took, std::chrono::seconds(21));
}

}  // namespace
