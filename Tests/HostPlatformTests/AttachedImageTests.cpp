// Disk images attached to real loop devices of this machine: what the presence monitor and the disk
// utility make of them. Each test attaches only images it made and detaches them again.

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <thread>

#include "HostPlatform/Arbitration/BlockChangeFeed.hpp"
#include "HostPlatform/Arbitration/LinuxDiskEventSource.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/BundleProgram.hpp"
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

}  // namespace
