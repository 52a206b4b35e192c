// Disk images attached to real loop devices of this machine: what the presence monitor and the disk
// utility make of them. Each test attaches only images it made and detaches them again.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <thread>

#include "HostPlatform/Arbitration/BlockChangeFeed.hpp"
#include "HostPlatform/Arbitration/LinuxDiskEventSource.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "SampleDiskImages.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using host::DiskEvent;
using namespace std::chrono_literals;

fs::path makeExt4Image(const testsupport::TempDir& dir, const std::string& label) {
    const auto image = dir / (label + ".img");
    std::ofstream(image, std::ios::binary).close();
    fs::resize_file(image, 8 << 20);
    const auto made = testsupport::runProgram("/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", label, image.string()});
    EXPECT_EQ(made.exitCode, 0) << made.standardError;
    return image;
}

// The line `diskutil list` prints for a device path; empty when it prints none.
std::string listedLine(const std::string& device) {
    const auto run = testsupport::runBundleProgram("Resources/bin/diskutil", {"list"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    const auto line = run.standardOutput.find(device);
    if (line == std::string::npos) return {};
    const auto start = run.standardOutput.rfind('\n', line) + 1;
    return run.standardOutput.substr(start, run.standardOutput.find('\n', line) - start);
}

// Reads that reached the device, as the kernel counts them.
std::uint64_t readsOf(const std::string& kernelName) {
    std::ifstream stat("/sys/block/" + kernelName + "/stat");
    std::uint64_t reads = 0;
    stat >> reads;
    return reads;
}

// Drops the pages the kernel keeps of the device, so that a listing reading it again would reach it.
void dropCachedPages(const std::string& kernelName) {
    const int fd = ::open(("/dev/" + kernelName).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::ioctl(fd, BLKFLSBUF, 0), 0);
    ::close(fd);
}

// Waits at most `limit` for `wanted`, passing over the events of other disks (other tests attach
// images too).
bool seenWithin(host::LinuxDiskEventSource& source, const DiskEvent& wanted, std::chrono::milliseconds limit) {
    std::stop_source stop;
    std::jthread timer([&](std::stop_token cancelled) {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        never.wait_for(lock, cancelled, limit, [] { return false; });
        stop.request_stop();
    });
    while (const auto event = source.nextEvent(stop.get_token())) {
        if (*event == wanted) return true;
    }
    return false;
}

class PresenceFeed : public ::testing::TestWithParam<const char*> {};

TEST_P(PresenceFeed, AttachedAndDetachedImageIsReportedWithinASecond) {
    const std::string group = GetParam();
    if (group == "udev" && host::blockEventGroup(host::LinuxRoot{}) != "udev") {
        GTEST_SKIP() << "no udev daemon runs on this machine, so nothing is sent on udev's group";
    }
    testsupport::TempDir dir("drevon-presence");
    const auto image = makeExt4Image(dir, "presence");
    const auto store = dir / "aliases.json";
    host::LinuxDiskEventSource source(host::LinuxRoot{}, store, host::makeUdevBlockChangeFeed(group));
    source.presentWholeDisks();

    testsupport::AttachedImage attached(image);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto alias = host::LinuxDiskAliases(host::LinuxRoot{}, store).table().aliasOf(attached.kernelName());
    ASSERT_TRUE(alias.has_value());
    EXPECT_TRUE(seenWithin(source, {true, *alias}, 1000ms)) << *alias << " on " << attached.kernelName();

    ASSERT_TRUE(attached.detach());
    EXPECT_TRUE(seenWithin(source, {false, *alias}, 1000ms)) << *alias;
}

INSTANTIATE_TEST_SUITE_P(Groups, PresenceFeed, ::testing::Values("kernel", "udev"));

TEST(AttachedImages, DiskUtilityListsTheirFileSystemsAndLabels) {
    testsupport::TempDir dir("drevon-listed");
    testsupport::AttachedImage attached(makeExt4Image(dir, "holiday"));
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto run = testsupport::runBundleProgram("Resources/bin/diskutil", {"list"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    const auto line = run.standardOutput.find("/dev/" + attached.kernelName() + " ");
    ASSERT_NE(line, std::string::npos) << run.standardOutput;
    const auto text = run.standardOutput.substr(line, run.standardOutput.find('\n', line) - line);
    EXPECT_NE(text.find("Linux ext4 \"holiday\""), std::string::npos) << text;
}

// A medium whose last 4 KiB fail: its label is listed (the failing end is not read, and reading it would not hide
// what was found), and listings after the first do not read the medium at all.
TEST(AttachedImages, AFailingMediumIsListedWithItsLabelAndReadOnce) {
    testsupport::TempDir dir("drevon-worn");
    const auto image = makeExt4Image(dir, "worn");
    testsupport::FailingMediumDevice device(dir.path(), 8 << 20, std::chrono::milliseconds(0), image);
    if (device.unavailable()) GTEST_SKIP() << *device.unavailable();
    device.injectFaults({{(8 << 20) - 4096, 4096}});
    const auto node = "/dev/" + device.kernelName() + " ";

    const auto first = listedLine(node);
    EXPECT_NE(first.find("Linux ext4 \"worn\""), std::string::npos) << first;
    ASSERT_NO_FATAL_FAILURE(dropCachedPages(device.kernelName()));
    const auto reads = readsOf(device.kernelName());
    for (int listing = 0; listing < 2; ++listing) EXPECT_EQ(listedLine(node), first);
    EXPECT_EQ(readsOf(device.kernelName()), reads);
}

// mkfs over an attached image changes neither its size nor its attach: the listing after it shows the new label,
// and the listings after that read the disk no more.
TEST(AttachedImages, AnImageFormattedAgainIsReadOnceForItsNewLabel) {
    testsupport::TempDir dir("drevon-reformatted");
    testsupport::AttachedImage attached(makeExt4Image(dir, "before"), testsupport::AttachedImage::Access::writable);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto node = "/dev/" + attached.kernelName() + " ";
    EXPECT_NE(listedLine(node).find("Linux ext4 \"before\""), std::string::npos);

    const auto made =
        testsupport::runProgram("/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", "after", "/dev/" + attached.kernelName()});
    ASSERT_EQ(made.exitCode, 0) << made.standardError;
    const auto line = listedLine(node);
    EXPECT_NE(line.find("Linux ext4 \"after\""), std::string::npos) << line;
    ASSERT_NO_FATAL_FAILURE(dropCachedPages(attached.kernelName()));
    const auto reads = readsOf(attached.kernelName());
    for (int listing = 0; listing < 2; ++listing) EXPECT_EQ(listedLine(node), line);
    EXPECT_EQ(readsOf(attached.kernelName()), reads);
}

// This kernel has no partition parsers, and losetup was not asked to scan: the partitions come from the table.
TEST(AttachedImages, AGptImageAttachedWithoutPartitionScanningShowsItsPartitions) {
    testsupport::TempDir dir("drevon-gpt");
    const auto fileSystem = makeExt4Image(dir, "archive");
    sample::makeGptDisk(dir / "disk.img", testsupport::readFile(fileSystem));
    testsupport::AttachedImage attached(dir / "disk.img");
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto partition = listedLine("/dev/" + attached.kernelName() + "@1048576 ");
    EXPECT_NE(partition.find("Linux Filesystem, Linux ext4 \"archive\""), std::string::npos) << partition;
    const auto alias = partition.substr(0, partition.find(' '));
    ASSERT_TRUE(alias.ends_with("s1")) << partition;
    const auto info = testsupport::runBundleProgram("Resources/bin/diskutil", {"info", "-plist", alias});
    EXPECT_EQ(info.exitCode, 0) << info.standardError;
    EXPECT_NE(info.standardOutput.find("<string>archive</string>"), std::string::npos) << info.standardOutput;
}

}  // namespace
