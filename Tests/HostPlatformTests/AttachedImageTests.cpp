// Disk images attached to real loop devices of this machine: what the presence monitor and the disk
// utility make of them. Each test attaches only images it made and detaches them again.

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <thread>

#include "HostPlatform/Arbitration/BlockChangeFeed.hpp"
#include "HostPlatform/Arbitration/LinuxDiskEventSource.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Linux/DiskContentStore.hpp"
#include "HostPlatform/PropertyList.hpp"
#include "SampleDiskImages.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/ProbedListing.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using host::DiskEvent;
using namespace std::chrono_literals;
using testsupport::deviceNumberOf;
using testsupport::listedLine;
using testsupport::probedLine;

fs::path makeExt4Image(const testsupport::TempDir& dir, const std::string& label) {
    return testsupport::ext4Image(dir.path(), label, 8);
}

// Where root's programs keep what they found on the disks (the tests that attach images run as root).
const fs::path kRootProbes = "/run/drevon/disk-content.json";

// When the disk utility's programs probed the disk `kernelName`, as they keep it; empty when they keep no probe.
// A probe is the only thing that reads a disk to list it, and each one is stamped anew, so the stamp counts what
// those programs read, whatever other programs of the machine read meanwhile.
std::string probedAt(const std::string& kernelName) {
    std::ifstream file(kRootProbes);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    if (text.empty()) return {};
    const auto kept = host::parseJson(text);
    for (const auto& disk : kept.at("disks")) {
        if (disk.at("kernelName") == kernelName && disk.contains("probedAt") && disk.at("probedAt").is_string()) {
            return disk.at("probedAt").get<std::string>();
        }
    }
    return {};
}

// Waits for `wanted`, passing over the events of other disks (other tests attach images too);
// `limit` only keeps a feed that never sends it from hanging the test.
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

TEST_P(PresenceFeed, AttachedAndDetachedImageIsReported) {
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
    EXPECT_TRUE(seenWithin(source, {true, *alias}, 30s)) << *alias << " on " << attached.kernelName();

    ASSERT_TRUE(attached.detach());
    EXPECT_TRUE(seenWithin(source, {false, *alias}, 30s)) << *alias;
}

INSTANTIATE_TEST_SUITE_P(Groups, PresenceFeed, ::testing::Values("kernel", "udev"));

TEST(AttachedImages, DiskUtilityListsTheirFileSystemsAndLabels) {
    testsupport::TempDir dir("drevon-listed");
    testsupport::AttachedImage attached(makeExt4Image(dir, "holiday"));
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto run = testsupport::runBundleProgram("Resources/bin/diskutil", {"list"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_NE(run.standardOutput.find("/dev/" + attached.kernelName() + " "), std::string::npos) << run.standardOutput;
    const auto text =
        probedLine("/dev/" + attached.kernelName() + " ", attached.kernelName(), "Linux ext4 \"holiday\"");
    EXPECT_NE(text.find("Linux ext4 \"holiday\""), std::string::npos) << text;
}

// A medium whose last 4 KiB fail: its label is listed (the failing end is not read, and reading it would not hide
// what was found), and listings after the first do not open the medium at all. Only the disk utility's own opens
// are counted: other programs of the machine may read the device meanwhile.
TEST(AttachedImages, AFailingMediumIsListedWithItsLabelAndReadOnce) {
    testsupport::TempDir dir("drevon-worn");
    const auto image = makeExt4Image(dir, "worn");
    testsupport::FailingMediumDevice device(dir.path(), 8 << 20, std::chrono::milliseconds(0), image);
    if (device.unavailable()) GTEST_SKIP() << *device.unavailable();
    device.injectFaults({{(8 << 20) - 4096, 4096}});
    const auto node = "/dev/" + device.kernelName() + " ";

    const auto first = probedLine(node, device.kernelName(), "Linux ext4 \"worn\"");
    EXPECT_NE(first.find("Linux ext4 \"worn\""), std::string::npos) << first;
    const auto probe = probedAt(device.kernelName());
    EXPECT_FALSE(probe.empty());
    for (int listing = 0; listing < 2; ++listing) EXPECT_EQ(listedLine(node), first);
    EXPECT_EQ(probedAt(device.kernelName()), probe);
}

// A disk every read of which takes two seconds, whose blocks the kernel kept are dropped between listings: the
// first listing starts its probe and ends, saying "not yet probed"; the probe outlives it and runs to its end
// while later listings say the same without reading the disk, and the disk is then listed with its label, read
// by that one probe alone (its first block once) within the probe's bound of reads.
TEST(AttachedImages, ASlowDiskIsProbedOnceByAProbeThatOutlivesItsListing) {
    testsupport::TempDir dir("drevon-crawling");
    const auto image = makeExt4Image(dir, "crawling");
    testsupport::FailingMediumDevice device(dir.path(), 8 << 20, 2s, image);
    if (device.unavailable()) GTEST_SKIP() << *device.unavailable();
    const auto node = "/dev/" + device.kernelName() + " ";
    const auto number = deviceNumberOf(device.kernelName());

    const auto first = listedLine(node);
    EXPECT_NE(first.find("not yet probed"), std::string::npos) << first;
    EXPECT_TRUE(testsupport::probeRunsOn(number)) << "the probe ended with the listing that started it";
    // Bounded by the probe's own bounds of time.
    while (testsupport::probeRunsOn(number)) {
        testsupport::dropBufferedBlocks(device.kernelName());
        const auto meanwhile = listedLine(node);
        EXPECT_TRUE(meanwhile.find("not yet probed") != std::string::npos ||
                    meanwhile.find("\"crawling\"") != std::string::npos)
            << meanwhile;
        std::this_thread::sleep_for(500ms);
    }
    // Counted when the probe ended: other programs of the machine may read the device afterwards.
    const auto headReads = device.medium().readsTouching(0, 4096);
    const auto reads = device.medium().reads().size();
    testsupport::dropBufferedBlocks(device.kernelName());
    const auto line = listedLine(node);
    EXPECT_NE(line.find("Linux ext4 \"crawling\""), std::string::npos) << line;
    EXPECT_EQ(headReads, 1);
    EXPECT_LE(reads, static_cast<std::size_t>(host::ProbeReadBounds{}.diskReads));
}

// A command about one disk beside a disk every read of which takes ten seconds, whose probe a listing started:
// the command is answered about its disk while the slow disk's probe still runs.
TEST(AttachedImages, ACommandAboutOneDiskIsAnsweredWhileAnotherDiskIsProbed) {
    testsupport::TempDir dir("drevon-beside-slow");
    testsupport::AttachedImage quick(makeExt4Image(dir, "quick"));
    if (!quick.attached()) GTEST_SKIP() << quick.failure();
    const auto quickLine = probedLine("/dev/" + quick.kernelName() + " ", quick.kernelName(), "\"quick\"");
    ASSERT_NE(quickLine.find("\"quick\""), std::string::npos) << quickLine;
    const auto alias = quickLine.substr(0, quickLine.find(' '));

    fs::create_directory(dir / "slow");
    testsupport::FailingMediumDevice slow(dir / "slow", 8 << 20, 10s, makeExt4Image(dir, "slow"));
    if (slow.unavailable()) GTEST_SKIP() << *slow.unavailable();
    const auto slowNumber = deviceNumberOf(slow.kernelName());
    EXPECT_NE(listedLine("/dev/" + slow.kernelName() + " ").find("not yet probed"), std::string::npos);
    ASSERT_TRUE(testsupport::probeRunsOn(slowNumber));

    for (const auto& arguments : {std::vector<std::string>{"info", "-plist", alias},
                                  std::vector<std::string>{"verifyVolume", alias}}) {
        const auto run = testsupport::runBundleProgram("Resources/bin/diskutil", arguments);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_NE(run.standardOutput.find("quick"), std::string::npos) << run.standardOutput;
        EXPECT_TRUE(testsupport::probeRunsOn(slowNumber)) << arguments.front() << " waited for the slow disk";
    }
}

// mkfs over an attached image changes neither its size nor its attach: the listing after it shows the new label,
// and the listings after that read the disk no more.
TEST(AttachedImages, AnImageFormattedAgainIsReadOnceForItsNewLabel) {
    testsupport::TempDir dir("drevon-reformatted");
    testsupport::AttachedImage attached(makeExt4Image(dir, "before"), testsupport::AttachedImage::Access::writable);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto node = "/dev/" + attached.kernelName() + " ";
    const auto before = probedLine(node, attached.kernelName(), "Linux ext4 \"before\"");
    EXPECT_NE(before.find("Linux ext4 \"before\""), std::string::npos) << before;

    const auto made =
        testsupport::runProgram("/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", "after", "/dev/" + attached.kernelName()});
    ASSERT_EQ(made.exitCode, 0) << made.standardError;
    const auto line = probedLine(node, attached.kernelName(), "Linux ext4 \"after\"");
    EXPECT_NE(line.find("Linux ext4 \"after\""), std::string::npos) << line;
    const auto probe = probedAt(attached.kernelName());
    EXPECT_FALSE(probe.empty());
    for (int listing = 0; listing < 2; ++listing) EXPECT_EQ(listedLine(node), line);
    EXPECT_EQ(probedAt(attached.kernelName()), probe);
}

// A disk every read of which takes ten seconds: while a listing probes it (the test's own, or one of another
// program of the machine that claimed it first), another lists it with what the kernel says of it (no file system
// yet) and leaves the probe to the first, ending before the probe's first read could have (about a tenth of a second
// on a machine at rest); the probing listing gives up waiting for its probe too.
TEST(AttachedImages, AListingDoesNotWaitForASlowDiskAnotherListingProbes) {
    testsupport::TempDir dir("drevon-slow");
    const auto image = makeExt4Image(dir, "slow");
    constexpr auto readTime = std::chrono::seconds(10);
    testsupport::FailingMediumDevice device(dir.path(), 8 << 20, readTime, image);
    if (device.unavailable()) GTEST_SKIP() << *device.unavailable();
    const auto node = "/dev/" + device.kernelName() + " ";
    const auto deviceNumber = deviceNumberOf(device.kernelName());

    auto probing = std::async(std::launch::async, [&] { return listedLine(node); });
    // The event: a listing has claimed the disk's probe. (Asked without taking the claim.)
    while (!testsupport::probeRunsOn(deviceNumber)) {
        ASSERT_NE(probing.wait_for(std::chrono::milliseconds(5)), std::future_status::ready) << "nothing probed it";
    }
    const auto before = std::chrono::steady_clock::now();
    const auto meanwhile = listedLine(node);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, readTime);
    EXPECT_FALSE(meanwhile.empty());
    EXPECT_EQ(meanwhile.find("slow"), std::string::npos) << meanwhile;

    const auto line = probing.get();
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(line.find("slow"), std::string::npos) << line;
}

// A label is the owner's text: its escape codes and line breaks are shown as U+FFFD, so it can neither clear the
// terminal nor forge a row of the listing, and the property lists stay XML that parsers accept.
TEST(AttachedImages, ALabelWithEscapeCodesAndALineBreakIsShownHarmless) {
    testsupport::TempDir dir("drevon-hostile-label");
    const std::string label = "\x1b[2J\ndisk99";  // ext4 labels hold up to 16 bytes
    const auto image =
        testsupport::formattedImage(dir / "hostile.img", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", label}, 8);
    testsupport::AttachedImage attached(image);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();

    const auto list = testsupport::runBundleProgram("Resources/bin/diskutil", {"list"});
    ASSERT_EQ(list.exitCode, 0) << list.standardError;
    EXPECT_EQ(list.standardOutput.find('\x1b'), std::string::npos);
    const auto line = probedLine("/dev/" + attached.kernelName() + " ", attached.kernelName(), "disk99\"");
    EXPECT_NE(line.find("\"\xEF\xBF\xBD[2J\xEF\xBF\xBD" "disk99\""), std::string::npos) << line;
    EXPECT_EQ(list.standardOutput.find("\ndisk99"), std::string::npos) << list.standardOutput;

    const auto alias = line.substr(0, line.find(' '));
    for (const auto& arguments : {std::vector<std::string>{"info", "-plist", alias},
                                                     std::vector<std::string>{"list", "-plist"}}) {
        const auto plist = testsupport::runBundleProgram("Resources/bin/diskutil", arguments);
        ASSERT_EQ(plist.exitCode, 0) << plist.standardError;
        EXPECT_TRUE(host::parsePropertyList(plist.standardOutput).has_value()) << arguments.front();
        EXPECT_EQ(plist.standardOutput.find('\x1b'), std::string::npos) << arguments.front();
    }
}

// This kernel has no partition parsers, and losetup was not asked to scan: the partitions come from the table.
TEST(AttachedImages, AGptImageAttachedWithoutPartitionScanningShowsItsPartitions) {
    testsupport::TempDir dir("drevon-gpt");
    const auto fileSystem = makeExt4Image(dir, "archive");
    sample::makeGptDisk(dir / "disk.img", testsupport::readFile(fileSystem));
    testsupport::AttachedImage attached(dir / "disk.img");
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto partition =
        probedLine("/dev/" + attached.kernelName() + "@1048576 ", attached.kernelName(), "Linux ext4 \"archive\"");
    EXPECT_NE(partition.find("Linux Filesystem, Linux ext4 \"archive\""), std::string::npos) << partition;
    const auto alias = partition.substr(0, partition.find(' '));
    ASSERT_TRUE(alias.ends_with("s1")) << partition;
    const auto info = testsupport::runBundleProgram("Resources/bin/diskutil", {"info", "-plist", alias});
    EXPECT_EQ(info.exitCode, 0) << info.standardError;
    EXPECT_NE(info.standardOutput.find("<string>archive</string>"), std::string::npos) << info.standardOutput;
}

}  // namespace
