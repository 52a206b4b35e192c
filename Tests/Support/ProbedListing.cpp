/*
 * Asks two things of the running machine: whether a disk is being probed, and what `diskutil list`
 * prints for it. Each question about a probe scans the block devices afresh and looks up the claim
 * by device number and disk sequence, not by name. The listing is plain text that is cut into
 * lines and words here.
 */
#include "Support/ProbedListing.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/Linux/DiskProbeClaim.hpp"
#include "Support/BundleProgram.hpp"

namespace testsupport {
namespace {

// Where root's programs claim a disk while they probe it (the tests that attach images run as root).
const std::filesystem::path kRootProbeClaims = "/run/drevon/disk-content.json.probing";

}  // namespace

host::DiskAttach presentAttachOf(const std::string& kernelName) {
    const auto scan = host::scanSysBlock(host::LinuxRoot{});
    const auto* disk = scan.device(kernelName);
    return disk != nullptr ? host::DiskAttach::of(*disk) : host::DiskAttach{kernelName, std::nullopt};
}

bool probeRunsOn(const std::string& kernelName) {
    const auto scan = host::scanSysBlock(host::LinuxRoot{});
    const auto* disk = scan.device(kernelName);
    return disk != nullptr && host::DiskProbeClaim::isTaken(kRootProbeClaims, disk->deviceNumber, disk->diskSequence);
}

void waitForProbeToEnd(const std::string& kernelName) {
    // 6000 rounds of 10 ms make the minute. A disk that is gone counts as not probed and ends the
    // wait at once; running out of time is not reported.
    for (int wait = 0; wait < 6000 && probeRunsOn(kernelName); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void dropBufferedBlocks(const std::string& kernelName) {
    const host::FileDescriptor fd(::open(("/dev/" + kernelName).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.isOpen()) << kernelName;
    EXPECT_EQ(::ioctl(fd.get(), BLKFLSBUF, 0), 0) << kernelName;
    EXPECT_EQ(::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED), 0) << kernelName;
}

std::string aliasIn(const std::string& listing, const std::string& kernelName) {
    // The blank on both sides keeps "loop1" from matching the line of "loop10".
    const auto at = listing.find(" /dev/" + kernelName + " ");
    if (at == std::string::npos) return {};
    std::string alias;
    // On the first line rfind finds no line break and gives npos, and npos + 1 is 0, the start of
    // the text. The alias is the first word of the line.
    std::istringstream(listing.substr(listing.rfind('\n', at) + 1)) >> alias;
    return alias;
}

std::string listedLine(const std::string& device) {
    const auto run = runBundleProgram("Resources/bin/diskutil", {"list"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    const auto line = run.standardOutput.find(device);
    if (line == std::string::npos) return {};
    const auto start = run.standardOutput.rfind('\n', line) + 1;
    return run.standardOutput.substr(start, run.standardOutput.find('\n', line) - start);
}

std::string probedLine(const std::string& device, const std::string& kernelName, std::string_view expected) {
    std::string line;
    // Another probe can begin between the wait and the listing, so both are repeated, up to 20
    // times.
    for (int attempt = 0; attempt < 20; ++attempt) {
        waitForProbeToEnd(kernelName);
        line = listedLine(device);
        if (line.find(expected) != std::string::npos) break;
    }
    return line;
}

}  // namespace testsupport
