// Commands beside a disk image whose probe runs: how many of a command's programs wait for that probe. A command
// that shows drives alone waits for no image's probe; one about the image waits once between all its programs.
// The probe is the test's own claim on the image, held as a slow disk's probe holds it for its whole run.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/Linux/DiskProbeClaim.hpp"
#include "HostPlatform/Linux/ProbeEndWait.hpp"
#include "HostPlatform/Linux/RootProbeProcess.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/ProbeWaiters.hpp"
#include "Support/ProbedListing.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path kRootProbeClaims = "/run/drevon/disk-content.json.probing";

testsupport::WaitedRun run(const std::string& program, const std::vector<std::string>& arguments) {
    testsupport::RunningProgram running(fs::path(buildpaths::bundleDir) / "Contents" / program, arguments);
    return testsupport::finishCountingProbeWaits(running);
}

TEST(ProbeWaits, ACommandWaitsOnceAndOnlyForADiskItShows) {
    // A listing first, so that root's probe store and its claim file are there to claim in.
    ASSERT_EQ(testsupport::runBundleProgram("Resources/bin/diskutil", {"list"}).exitCode, 0);
    testsupport::TempDir dir("drevon-waits");
    testsupport::AttachedImage image(testsupport::ext4Image(dir.path(), "waited", 8));
    if (!image.attached()) GTEST_SKIP() << image.failure();
    const auto disk = host::readBlockDevice(host::LinuxRoot{}, image.kernelName());
    ASSERT_TRUE(disk.has_value());
    auto probe = host::DiskProbeClaim::take(kRootProbeClaims, disk->deviceNumber, disk->diskSequence);
    if (!probe.claim) GTEST_SKIP() << "another program's listing probed the image first";

    // The listing of every disk waits for the image's probe: the waits are seen.
    const auto listing = run("Resources/bin/diskutil", {"list"});
    ASSERT_EQ(listing.run.exitCode, 0) << listing.run.standardError;
    EXPECT_EQ(listing.waiters.size(), 1u);
    const auto alias = testsupport::aliasIn(listing.run.standardOutput, image.kernelName());
    ASSERT_FALSE(alias.empty()) << listing.run.standardOutput;

    struct Case {
        std::vector<std::string> arguments;
        std::size_t mostWaits;
    };
    const auto folder = dir.path().string();
    const auto reportFile = (dir.path() / "report.json").string();
    const std::vector<Case> cases{
        {{"status", "--json"}, 0}, {{"check"}, 0}, {{"audit"}, 0}, {{"report", "--out", reportFile}, 0},
        {{"writers"}, 0}, {{"kernel-errors", "--hours", "1"}, 0}, {{"panics", "--days", "1"}, 0},
        // Commands about one physical drive show no image.
        {{"label", "disk0"}, 0}, {{"baseline"}, 0}, {{"selftest", "disk0"}, 0}, {{"status", "disk0"}, 0},
        {{"triage", "disk0"}, 0}, {{"verify", "disk0"}, 0}, {{"scan", "disk0", "--end", "0"}, 0},
        // Commands about a folder show the volume it is on, which is no image's.
        {{"scan", folder, "--mode", "files"}, 0}, {{"consistency", folder, "--mb", "1"}, 0},
        {{"seek-test", folder}, 0}, {{"cache-cliff", folder, "--mb", "16"}, 0},
        {{"verify-capacity", folder, "--mb", "1"}, 0},
        // Commands about the image itself wait for it once. Unmounted, it has no volume to inspect; its volumes
        // are looked for all the same.
        {{"blockers", alias}, 1}, {{"scan", alias, "--end", "1"}, 1},
        // The name check waits, and the checker after it until the same deadline, so not again: in every form
        // that names the image.
        {{"verify", alias}, 1}, {{"verify", "/dev/" + image.kernelName()}, 1}, {{"verify", image.kernelName()}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const auto command = run("MacOS/drevon", c.arguments);
        EXPECT_LE(command.run.exitCode, 2) << command.run.standardError;
        EXPECT_LE(command.waiters.size(), c.mostWaits);
    }
    // The disk utility asked about another disk waits for no probe of the image.
    const auto info = run("Resources/bin/diskutil", {"info", "-plist", "disk0"});
    EXPECT_EQ(info.run.exitCode, 0) << info.run.standardError;
    EXPECT_EQ(info.waiters.size(), 0u);
    EXPECT_TRUE(host::DiskProbeClaim::isTaken(kRootProbeClaims, disk->deviceNumber, disk->diskSequence));
}

// A slow disk's probe (the medium holds its reads) is waited for in its first moments alone, by whichever program
// comes to it: programs run one after another (a refresh's listing, then its own looks at the disk) wait for it once
// between them, not once each. The listing that began before the probe waits for it; the commands about that disk
// that follow wait for it no more, while it still runs.
TEST(ProbeWaits, ASlowDisksProbeIsWaitedForOnceByProgramsInARow) {
    testsupport::TempDir dir("drevon-slow-waits");
    testsupport::FailingMediumDevice device(dir.path(), 8 << 20, std::chrono::milliseconds(0),
                                            testsupport::ext4Image(dir.path(), "slowpoke", 8));
    if (device.unavailable()) GTEST_SKIP() << *device.unavailable();
    device.holdReads({{0, 8 << 20}});
    const auto attach = testsupport::presentAttachOf(device.kernelName());

    const auto listingBegan = std::chrono::steady_clock::now();
    const auto listing = run("Resources/bin/diskutil", {"list"});
    ASSERT_EQ(listing.run.exitCode, 0) << listing.run.standardError;
    const auto probe = host::rootProbeOf(host::LinuxRoot{}, attach);
    ASSERT_TRUE(probe.has_value()) << "no probe of root's reads the disk";
    const auto probeBegan = host::processStartedAt(host::LinuxRoot{}, *probe);
    ASSERT_TRUE(probeBegan.has_value());
    // (A probe another program started before it is no longer new to the listing.)
    if (*probeBegan >= listingBegan) {
        EXPECT_EQ(listing.waiters.size(), 1u);
    }
    const auto alias = testsupport::aliasIn(listing.run.standardOutput, device.kernelName());
    ASSERT_FALSE(alias.empty()) << listing.run.standardOutput;

    for (int look = 0; look < 2; ++look) {
        const auto info = run("Resources/bin/diskutil", {"info", "-plist", alias});
        EXPECT_EQ(info.run.exitCode, 0) << info.run.standardError;
        EXPECT_EQ(info.waiters.size(), 0u) << "look " << look;
    }
    EXPECT_EQ(host::rootProbeOf(host::LinuxRoot{}, attach), probe) << "the probe ended meanwhile";
}

// A disk image listed before whose file's times then moved (touched back to an old time: no write of its content)
// on a medium that now holds every read: the listing does not read the disk itself to tell what changed. It ends
// while the medium still holds the read of the disk's new probe, and lists nothing it did not read as the disk's.
TEST(ProbeWaits, AListingIsNotHeldByAnImageWhoseFileMovedOnAMediumHoldingItsReads) {
    testsupport::TempDir dir("drevon-moved-held");
    const auto image = testsupport::ext4Image(dir.path(), "movedheld", 8);
    testsupport::FailingMediumDevice device(dir.path(), 8 << 20, std::chrono::milliseconds(0), image);
    if (device.unavailable()) GTEST_SKIP() << *device.unavailable();
    const auto node = "/dev/" + device.kernelName() + " ";
    const auto first = testsupport::probedLine(node, device.kernelName(), "\"movedheld\"");
    ASSERT_NE(first.find("\"movedheld\""), std::string::npos) << first;
    testsupport::waitForProbeToEnd(device.kernelName());

    device.holdReads({{0, 8 << 20}});
    const auto readsBefore = device.medium().reads().size();
    const auto timesOf = [&] {
        struct stat status {};
        EXPECT_EQ(::stat(device.medium().file().c_str(), &status), 0);
        return std::tuple(status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_ctim.tv_sec, status.st_ctim.tv_nsec);
    };
    const auto timesBefore = timesOf();
    const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, image.c_str(), old, 0), 0);
    // The medium's file system keeps its attributes a moment.
    for (int wait = 0; wait < 200 && timesOf() == timesBefore; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(timesOf(), timesBefore);

    testsupport::RunningProgram listing(fs::path(buildpaths::bundleDir) / "Contents/Resources/bin/diskutil", {"list"});
    for (int wait = 0; wait < 600 && !listing.hasEnded(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const bool ended = listing.hasEnded();
    const bool readHeld = device.medium().reads().size() > readsBefore;
    device.injectFaults({});
    const auto run = listing.finish();
    EXPECT_TRUE(ended) << "the listing waited for a read the medium holds";
    EXPECT_TRUE(readHeld) << "no read of the disk reached the medium";
    const auto at = run.standardOutput.find(node);
    ASSERT_NE(at, std::string::npos) << run.standardOutput;
    const auto line = run.standardOutput.substr(at, run.standardOutput.find('\n', at) - at);
    EXPECT_EQ(line.find("movedheld"), std::string::npos) << line;
    testsupport::waitForProbeToEnd(device.kernelName());
}

}  // namespace
