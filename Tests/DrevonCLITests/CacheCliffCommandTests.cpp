// cache-cliff run whole on an ext2 volume over a medium that writes as a drive whose fast write cache runs full:
// its first N MiB at once, the rest at a slow speed. Needs root, FUSE and loop devices.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <regex>
#include <string>

#include "Support/BundleProgram.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/MountedVolume.hpp"
#include "Support/StartedProgram.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1024 * 1024;
// Slow enough that no chunk written at once ever runs as slowly on a busy machine (beside a load of 20-30 they ran
// at 70-400 MB/s), fast enough to keep the runs short.
constexpr double kSlowMiBps = 16;

using WriteCache = testsupport::FailingMedium::WriteCache;

WriteCache cacheOf(std::int64_t cacheMB) {
    return WriteCache{static_cast<std::uint64_t>(cacheMB) * kMiB, kSlowMiBps * static_cast<double>(kMiB)};
}

// A cache whose fast bytes from `fromMB` on for `mb` the disk's other work slows to `mibps`.
WriteCache heldCacheOf(std::int64_t cacheMB, double fromMB, double mb, double mibps) {
    auto cache = cacheOf(cacheMB);
    cache.heldFrom = static_cast<std::uint64_t>(fromMB * static_cast<double>(kMiB));
    cache.heldBytes = static_cast<std::uint64_t>(mb * static_cast<double>(kMiB));
    cache.heldBytesPerSecond = mibps * static_cast<double>(kMiB);
    return cache;
}

// An ext2 volume with room for a run of `runMB` and the headroom the profile asks, on a medium that writes as
// `cache` says.
class CachedVolume {
public:
    CachedVolume(std::int64_t runMB, const WriteCache& cache)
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
                        testsupport::FailingMedium::Access::writable, cache);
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

struct Case {
    const char* name;
    std::int64_t runMB, cacheMB;
    WriteCache cache;
};

// Profiles the medium of `c` with the command and expects the cliff at the end of the chunk the cache ran full
// in, within a chunk: the file system's own blocks fill the cache a little before the file's data does, and a
// chunk this busy machine slowed just before the cache ran full joins the fall.
void expectCliffWhereTheCacheRanFull(const Case& c) {
    SCOPED_TRACE(std::string(c.name) + ": " + std::to_string(c.cacheMB) + " MiB of " + std::to_string(c.runMB));
    CachedVolume volume(c.runMB, c.cache);
    if (volume.unavailable()) GTEST_SKIP() << *volume.unavailable();
    const auto run = testsupport::runBundleProgram(
        "MacOS/drevon", {"cache-cliff", volume.mountPoint().string(), "--mb", std::to_string(c.runMB)});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    std::smatch cliff;
    ASSERT_TRUE(
        std::regex_search(run.standardOutput, cliff, std::regex("Verdict: SLC CACHE CLIFF AT ~([0-9]+) MiB: ")))
        << run.standardOutput;
    const auto at = std::stoll(cliff[1]);
    EXPECT_GT(at, c.cacheMB - 16) << run.standardOutput;
    EXPECT_LE(at, c.cacheMB + 16) << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("| Cliff: " + std::to_string(at) + " MiB\n"), std::string::npos)
        << run.standardOutput;
    for (const auto& entry : fs::directory_iterator(volume.mountPoint())) {
        EXPECT_EQ(entry.path().filename(), "lost+found") << "left behind";
    }
}

// A cache from 32 MiB to three quarters of the run, at 160, 256 and 512 MiB, is found at the chunk in which it ran
// full, run after run: also where it is smaller than the profile's first fifth, and where the run ends two chunks
// after it.
TEST(CacheCliffCommand, FindsTheCacheOfAMediumWhereItRanFull) {
    for (const auto& c : {Case{"", 160, 32, cacheOf(32)}, Case{"", 160, 100, cacheOf(100)},
                          Case{"", 160, 120, cacheOf(120)}, Case{"", 256, 32, cacheOf(32)},
                          Case{"", 256, 192, cacheOf(192)}, Case{"", 512, 384, cacheOf(384)}}) {
        expectCliffWhereTheCacheRanFull(c);
    }
}

// The cache is found whatever the disk's other work did before it ran full: a cache of one chunk or a chunk and a
// half, a chunk early in the burst held slower than the tail (12 MiB/s), a stall of two seconds at the start, and
// a fast phase slowed to 160 MiB/s from 48 MiB to where the cache ran full (the cliff is the fall to the tail's
// speed).
TEST(CacheCliffCommand, FindsTheCacheWhateverSlowedTheBurst) {
    for (const auto& c : {Case{"one chunk", 160, 16, cacheOf(16)},
                          Case{"a chunk and a half", 160, 24, cacheOf(24)},
                          Case{"second chunk held slow", 256, 160, heldCacheOf(160, 16, 16, 12)},
                          Case{"second chunk held slow", 160, 120, heldCacheOf(120, 16, 16, 12)},
                          Case{"a stall at the start", 256, 128, heldCacheOf(128, 0, 1, 0.5)},
                          Case{"a fast phase slowed", 256, 192, heldCacheOf(192, 48, 144, 160)}}) {
        expectCliffWhereTheCacheRanFull(c);
    }
}

// A cache smaller than the first chunk, which ran full within it, and one of a chunk and a half, five runs each:
// found where it ran full however this busy machine timed the chunks of the burst.
TEST(CacheCliffCommand, FindsACacheOfUnderTwoChunksRunAfterRun) {
    for (int run = 1; run <= 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        for (const auto& c : {Case{"under a chunk", 160, 8, cacheOf(8)},
                              Case{"a chunk and a half", 160, 24, cacheOf(24)}}) {
            expectCliffWhereTheCacheRanFull(c);
        }
    }
}

}  // namespace

namespace {

// A medium without a cache has no fast chunk to tell from a slow one, so it may write as fast as this machine's
// load lets the medium keep its pace, which keeps the runs short.
constexpr double kNoCacheMiBps = 64;

// Profiles a medium with no cache but the first `bufferMB` its own buffer takes at once, five runs, and expects
// every one steady; beside `writer` when one is given, started in the volume for each run and stopped after it.
void expectSteadyRunAfterRun(std::int64_t runMB, std::int64_t bufferMB, const char* writer = nullptr) {
    SCOPED_TRACE(std::to_string(bufferMB) + " MiB buffered of " + std::to_string(runMB));
    for (int run = 1; run <= 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        CachedVolume volume(runMB, WriteCache{static_cast<std::uint64_t>(bufferMB) * kMiB, kNoCacheMiBps * kMiB});
        if (volume.unavailable()) GTEST_SKIP() << *volume.unavailable();
        std::optional<testsupport::StartedProgram> other;
        if (writer) other.emplace("/bin/sh", std::vector<std::string>{"-c", writer, "writer", volume.mountPoint()});
        const auto profile = testsupport::runBundleProgram(
            "MacOS/drevon", {"cache-cliff", volume.mountPoint().string(), "--mb", std::to_string(runMB)});
        if (other) {
            other->signal(SIGTERM);
            other->wait();
        }
        ASSERT_EQ(profile.exitCode, 0) << profile.standardError;
        EXPECT_NE(profile.standardOutput.find("Verdict: STEADY SUSTAINED WRITE"), std::string::npos)
            << profile.standardOutput;
        EXPECT_NE(profile.standardOutput.find("| Cliff: None"), std::string::npos) << profile.standardOutput;
    }
}

// A medium without a cache is steady, also where its own small buffer takes the first 2 or 4 MiB at once, and
// beside another writer streaming uncached 8 MiB at a time into the same volume.
TEST(CacheCliffCommand, AMediumWithoutACacheIsSteady) {
    expectSteadyRunAfterRun(160, 0);
    expectSteadyRunAfterRun(160, 2);
    expectSteadyRunAfterRun(160, 4);
    expectSteadyRunAfterRun(160, 2,
                            "trap 'kill $dd; wait $dd; exit 0' TERM; while :; do "
                            "dd if=/dev/zero of=\"$1/other\" bs=1M count=8 oflag=direct conv=notrunc status=none & "
                            "dd=$!; wait $dd; done");
}

}  // namespace
