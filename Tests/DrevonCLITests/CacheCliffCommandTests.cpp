// cache-cliff run whole on an ext2 volume over a medium that writes as a drive whose fast write cache runs full:
// its first N MiB at once, the rest at a slow speed. Needs root, FUSE and loop devices.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <string>

#include "Support/BundleProgram.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/MountedVolume.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1024 * 1024;
// Slow enough that no chunk written at once ever runs as slowly on a busy machine, fast enough to keep the runs
// short: all the runs below take about 25 s.
constexpr double kSlowMiBps = 64;

// An ext2 volume with room for a run of `runMB` and the headroom the profile asks, on a medium whose cache holds
// `cacheMB`.
class CachedVolume {
public:
    CachedVolume(std::int64_t runMB, std::int64_t cacheMB)
        : folder_("drevon-cache-cliff"), bytes_(static_cast<std::uint64_t>(runMB + runMB / 8 + 48) * kMiB) {
        const auto image = folder_ / "volume.img";
        std::ofstream(image, std::ios::binary).close();
        fs::resize_file(image, bytes_);
        const auto made = testsupport::runProgram(
            "/usr/sbin/mke2fs", {"-q", "-F", "-t", "ext2", "-b", "4096", "-m", "0", image.string()});
        if (made.exitCode != 0) {
            unavailable_ = "mke2fs failed: " + made.standardError;
            return;
        }
        device_.emplace(folder_ / "medium", bytes_, std::chrono::milliseconds(0), image,
                        testsupport::FailingMedium::Access::writable,
                        testsupport::FailingMedium::WriteCache{static_cast<std::uint64_t>(cacheMB) * kMiB,
                                                               kSlowMiBps * static_cast<double>(kMiB)});
        if ((unavailable_ = device_->unavailable())) return;
        volume_.emplace("/dev/" + device_->kernelName(), folder_ / "mnt");
        if (!volume_->failure().empty()) unavailable_ = volume_->failure();
    }

    const std::optional<std::string>& unavailable() const { return unavailable_; }
    fs::path mountPoint() const { return folder_ / "mnt"; }

private:
    testsupport::TempDir folder_;
    std::uint64_t bytes_;
    std::optional<std::string> unavailable_;
    std::optional<testsupport::FailingMediumDevice> device_;
    std::optional<testsupport::MountedVolume> volume_;
};

// A cache from 32 MiB to three quarters of the run, at 160, 256 and 512 MiB, is found at the chunk in which it ran
// full, run after run: also where it is smaller than the profile's first fifth, and where the run ends two chunks
// after it.
TEST(CacheCliffCommand, FindsTheCacheOfAMediumWhereItRanFull) {
    struct Case {
        std::int64_t runMB, cacheMB;
    };
    for (const auto& c : {Case{160, 32}, Case{160, 100}, Case{160, 120}, Case{256, 32}, Case{256, 192},
                          Case{512, 32}, Case{512, 384}}) {
        SCOPED_TRACE(std::to_string(c.cacheMB) + " MiB of " + std::to_string(c.runMB));
        CachedVolume volume(c.runMB, c.cacheMB);
        if (volume.unavailable()) GTEST_SKIP() << *volume.unavailable();
        const auto run = testsupport::runBundleProgram(
            "MacOS/drevon", {"cache-cliff", volume.mountPoint().string(), "--mb", std::to_string(c.runMB)});
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        std::smatch cliff;
        ASSERT_TRUE(std::regex_search(run.standardOutput, cliff,
                                      std::regex("Verdict: SLC CACHE CLIFF AT ~([0-9]+) MiB: ")))
            << run.standardOutput;
        // The offset is the end of the chunk the cache ran full in, within a chunk: the file system's own blocks
        // fill the cache a little before the file's data does, and a chunk this busy machine slowed just before
        // the cache ran full joins the fall.
        const auto at = std::stoll(cliff[1]);
        EXPECT_GT(at, c.cacheMB - 16) << run.standardOutput;
        EXPECT_LE(at, c.cacheMB + 16) << run.standardOutput;
        EXPECT_NE(run.standardOutput.find("| Cliff: " + std::to_string(at) + " MiB\n"), std::string::npos)
            << run.standardOutput;
        for (const auto& entry : fs::directory_iterator(volume.mountPoint())) {
            EXPECT_EQ(entry.path().filename(), "lost+found") << "left behind";
        }
    }
}

}  // namespace
