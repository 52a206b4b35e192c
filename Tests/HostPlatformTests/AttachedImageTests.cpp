// Disk images attached to real loop devices of this machine: what the presence monitor and the disk
// utility make of them. Each test attaches only images it made and detaches them again.

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "HostPlatform/Arbitration/BlockChangeFeed.hpp"
#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "HostPlatform/Arbitration/LinuxDiskEventSource.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Linux/DiskContentStore.hpp"
#include "HostPlatform/Linux/DetachedProbe.hpp"
#include "HostPlatform/Linux/DiskProbeClaim.hpp"
#include "HostPlatform/Linux/RootProbeProcess.hpp"
#include "HostPlatform/PropertyList.hpp"
#include "DiskUtilityVerifyRuns.hpp"
#include "SampleDiskImages.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/ProbeWaiters.hpp"
#include "Support/ProbedListing.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/MountedImage.hpp"
#include "Support/OrdinaryAccountRun.hpp"
#include "Support/OwnedFolder.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using host::DiskEvent;
using namespace std::chrono_literals;
using testsupport::listedLine;
using testsupport::probedLine;

fs::path makeExt4Image(const testsupport::TempDir& dir, const std::string& label) {
    return testsupport::ext4Image(dir.path(), label, 8);
}

// Where root's programs keep what they found on the disks (the tests that attach images run as root).
const fs::path kRootProbes = "/run/drevon/disk-content.json";

// What root's programs keep of the present attach of the disk `kernelName`; null when they keep nothing of it.
host::Json keptProbeOf(const std::string& kernelName) {
    std::ifstream file(kRootProbes);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    if (text.empty()) return nullptr;
    const auto attach = testsupport::presentAttachOf(kernelName);
    const auto kept = host::parseJson(text);
    for (const auto& disk : kept.at("disks")) {
        if (disk.at("kernelName") != kernelName) continue;
        const auto& sequence = disk.at("diskSequence");
        if (attach.diskSequence ? sequence == *attach.diskSequence : sequence.is_null()) return disk;
    }
    return nullptr;
}

// When the disk utility's programs probed the disk `kernelName`, as they keep it; empty when they keep no probe.
// A probe is the only thing that reads a disk to list it, and each one is stamped anew, so the stamp counts what
// those programs read, whatever other programs of the machine read meanwhile.
std::string probedAt(const std::string& kernelName) {
    const auto disk = keptProbeOf(kernelName);
    if (disk.is_object() && disk.contains("probedAt") && disk.at("probedAt").is_string()) {
        return disk.at("probedAt").get<std::string>();
    }
    return {};
}

// The claim of the attached disk's probe, taken as another program's probe takes it. Nothing when another
// program's listing claimed the disk first, or has already probed it (tests run beside programs that list every
// disk); a disk missing from /sys/block fails the test.
struct TakenClaim {
    host::DiskAttach attach;
    std::optional<host::DiskProbeClaim> claim;
};

std::optional<TakenClaim> claimProbeOf(const std::string& kernelName) {
    const auto scan = host::scanSysBlock(host::LinuxRoot{});
    const auto* disk = scan.device(kernelName);
    if (disk == nullptr) {
        ADD_FAILURE() << kernelName << " is not in /sys/block";
        return std::nullopt;
    }
    auto taken = host::DiskProbeClaim::take(kRootProbes.string() + ".probing", disk->deviceNumber, disk->diskSequence);
    // Held now, the claim keeps every other probe off the disk: what is kept of it by now stays as it is.
    if (!taken.claim || !keptProbeOf(kernelName).is_null()) return std::nullopt;
    return TakenClaim{host::DiskAttach::of(*disk), std::move(taken.claim)};
}

// The event of a program waiting for a claimed probe: it watches the claim file for the probe to let go of it.
// False when it ended first.
bool sleepsInItsWait(testsupport::RunningProgram& program) {
    while (!program.hasEnded()) {
        if (!testsupport::processesWaitingForAProbe(program.pid()).empty()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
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

// The studio follows drives: an image's arrival is no event, and its removal is one once a listing named it.
TEST_P(PresenceFeed, AnAttachedImageIsReportedOnlyAsItGoes) {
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
    // Long enough for the attach's own changes to be read while the image is there.
    EXPECT_FALSE(seenWithin(source, {true, *alias}, 5s)) << *alias << " on " << attached.kernelName();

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
    const auto disk = device.kernelName();

    const auto first = listedLine(node);
    EXPECT_NE(first.find("not yet probed"), std::string::npos) << first;
    EXPECT_TRUE(testsupport::probeRunsOn(disk)) << "the probe ended with the listing that started it";
    // Bounded by the probe's own bounds of time.
    while (testsupport::probeRunsOn(disk)) {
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
    EXPECT_LE(reads, static_cast<std::size_t>(host::ProbeReadBounds{}.slowReads));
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
    EXPECT_NE(listedLine("/dev/" + slow.kernelName() + " ").find("not yet probed"), std::string::npos);
    ASSERT_TRUE(testsupport::probeRunsOn(slow.kernelName()));

    for (const auto& arguments : {std::vector<std::string>{"info", "-plist", alias},
                                  std::vector<std::string>{"verifyVolume", alias}}) {
        const auto run = testsupport::runBundleProgram("Resources/bin/diskutil", arguments);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_NE(run.standardOutput.find("quick"), std::string::npos) << run.standardOutput;
        EXPECT_TRUE(testsupport::probeRunsOn(slow.kernelName())) << arguments.front() << " waited for the slow disk";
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

// The image's file itself formatted again while it stays attached (no write through the device, no event of the
// kernel's): the listing follows the file, probing the disk again once, and reads it no more after that.
TEST(AttachedImages, AnImageWhoseFileIsFormattedAgainIsListedWithItsNewLabel) {
    testsupport::TempDir dir("drevon-file-reformatted");
    const auto image = makeExt4Image(dir, "FASTA");
    testsupport::AttachedImage attached(image);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto node = "/dev/" + attached.kernelName() + " ";
    const auto before = probedLine(node, attached.kernelName(), "Linux ext4 \"FASTA\"");
    EXPECT_NE(before.find("Linux ext4 \"FASTA\""), std::string::npos) << before;

    const auto made = testsupport::runProgram("/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", "FASTC", image.string()});
    ASSERT_EQ(made.exitCode, 0) << made.standardError;
    const auto line = probedLine(node, attached.kernelName(), "Linux ext4 \"FASTC\"");
    EXPECT_NE(line.find("Linux ext4 \"FASTC\""), std::string::npos) << line;
    const auto probe = probedAt(attached.kernelName());
    for (int listing = 0; listing < 2; ++listing) EXPECT_EQ(listedLine(node), line);
    EXPECT_EQ(probedAt(attached.kernelName()), probe);
}

// A disk every read of which takes ten seconds: while a listing probes it, another lists it without waiting
// longer than its brief wait for that probe (well before the probe's first read could have ended), and leaves the
// probe to the first; the probing listing gives up waiting for its probe too.
TEST(AttachedImages, AListingWaitsNoLongerThanBrieflyForASlowDiskAnotherListingProbes) {
    testsupport::TempDir dir("drevon-slow");
    const auto image = makeExt4Image(dir, "slow");
    constexpr auto readTime = std::chrono::seconds(10);
    testsupport::FailingMediumDevice device(dir.path(), 8 << 20, readTime, image);
    if (device.unavailable()) GTEST_SKIP() << *device.unavailable();
    const auto node = "/dev/" + device.kernelName() + " ";

    auto probing = std::async(std::launch::async, [&] { return listedLine(node); });
    // The event: a listing has claimed the disk's probe. (Asked without taking the claim.)
    while (!testsupport::probeRunsOn(device.kernelName())) {
        ASSERT_NE(probing.wait_for(std::chrono::milliseconds(5)), std::future_status::ready) << "nothing probed it";
    }
    const auto before = std::chrono::steady_clock::now();
    const auto meanwhile = listedLine(node);
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_LT(took, readTime);
    EXPECT_NE(meanwhile.find("not yet probed"), std::string::npos) << meanwhile;

    const auto line = probing.get();
    EXPECT_NE(line.find("not yet probed"), std::string::npos) << line;
}

// While another program probes a disk (here the test itself, holding the disk's claim as a listing's probe does), a
// listing started meanwhile waits for that probe as for its own (it is seen sleeping in its wait before the probe
// runs), and lists the label the probe found.
TEST(AttachedImages, AListingDuringAnotherProgramsProbeWaitsAndListsTheLabel) {
    testsupport::TempDir dir("drevon-claimed");
    testsupport::AttachedImage attached(makeExt4Image(dir, "claimed"));
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    auto taken = claimProbeOf(attached.kernelName());
    if (!taken) GTEST_SKIP() << "another program's listing probed the disk first";

    testsupport::RunningProgram listing(fs::path(buildpaths::bundleDir) / "Contents/Resources/bin/diskutil", {"list"});
    ASSERT_TRUE(sleepsInItsWait(listing)) << "the listing ended without waiting for the probe";
    host::DiskContentStore::forThisUser(host::LinuxRoot{}).probeAndKeep(host::LinuxRoot{}, taken->attach,
                                                                        std::move(taken->claim));
    const auto run = listing.finish();
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    const auto at = run.standardOutput.find("/dev/" + attached.kernelName() + " ");
    ASSERT_NE(at, std::string::npos) << run.standardOutput;
    const auto line = run.standardOutput.substr(at, run.standardOutput.find('\n', at) - at);
    EXPECT_NE(line.find("Linux ext4 \"claimed\""), std::string::npos) << line;
}

// A probe claims one attach: an image detached while a program still probes it (here the test itself, holding the
// claim as that probe does) leaves its loop number to the next attach, which is probed and listed at once rather
// than wait for the stale claim.
TEST(AttachedImages, ADiskAttachedAgainUnderANumberStillClaimedIsProbedAtOnce) {
    testsupport::TempDir dir("drevon-reattached");
    std::optional<testsupport::AttachedImage> earlier(std::in_place, makeExt4Image(dir, "earlier"));
    if (!earlier->attached()) GTEST_SKIP() << earlier->failure();
    const auto loop = earlier->kernelName();
    const auto scan = host::scanSysBlock(host::LinuxRoot{});
    const auto* disk = scan.device(loop);
    ASSERT_NE(disk, nullptr);
    if (!disk->diskSequence) GTEST_SKIP() << "this kernel does not number its attaches";
    auto stale = host::DiskProbeClaim::take(kRootProbes.string() + ".probing", disk->deviceNumber, disk->diskSequence);
    if (!stale.claim) GTEST_SKIP() << "another program's listing probed the disk first";
    ASSERT_TRUE(earlier->detach());
    earlier.reset();

    // Other programs of the machine may hold the detached device open a moment, or take its number first.
    std::optional<testsupport::AttachedImage> later;
    const auto image = makeExt4Image(dir, "later");
    for (int attempt = 0; attempt < 300 && !(later && later->attached()); ++attempt) {
        if (later) std::this_thread::sleep_for(100ms);
        later.emplace(image, testsupport::AttachedImage::Access::readOnly, loop);
    }
    if (!later->attached()) GTEST_SKIP() << later->failure();
    EXPECT_TRUE(host::DiskProbeClaim::isTaken(kRootProbes.string() + ".probing", disk->deviceNumber,
                                              disk->diskSequence));

    const auto line = listedLine("/dev/" + loop + " ");
    EXPECT_NE(line.find("Linux ext4 \"later\""), std::string::npos) << line;
}

// The processes of this build's disk utility that probe the attach `disk` now (the probing process and its reader run
// the same command line).
std::vector<pid_t> probeProcessesOf(const host::DiskAttach& disk) {
    const auto program = fs::canonical(fs::path(buildpaths::bundleDir) / "Contents/Resources/bin/diskutil");
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto pid = static_cast<pid_t>(std::stol(name));
        std::error_code gone;
        if (host::isRootProbe(host::LinuxRoot{}, pid, disk) && fs::read_symlink(entry.path() / "exe", gone) == program) {
            found.push_back(pid);
        }
    }
    return found;
}

// Whether the process `pid` was sent SIGKILL and has not ended yet (a read in the kernel holds it).
bool killIsPending(pid_t pid) {
    std::ifstream status(fs::path("/proc") / std::to_string(pid) / "status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("SigPnd:") && !line.starts_with("ShdPnd:")) continue;
        if ((std::stoull(line.substr(line.find_first_not_of(" \t", 7)), nullptr, 16) & (1ULL << (SIGKILL - 1))) != 0) {
            return true;
        }
    }
    return false;
}

// Whether the process `pid` is in a read(2) or pread(2) now.
bool readsNow(pid_t pid) {
    std::ifstream syscall(fs::path("/proc") / std::to_string(pid) / "syscall");
    std::string number;
    syscall >> number;
    return number == "0" || number == "17";
}

// Whether the process `pid` is gone, not even left unreaped.
bool processGone(pid_t pid) { return !fs::exists(fs::path("/proc") / std::to_string(pid)); }

// A disk whose reads never return: the probe's reader is given up on once its read has waited the grace (not
// before), the disk is listed as unreadable, and the claim let go of; the reader, killed, ends and is reaped as soon
// as its read returns, leaving no process behind.
TEST(AttachedImages, AProbeWhoseReadNeverReturnsIsGivenUpOnAndLeavesNothingBehind) {
    testsupport::TempDir dir("drevon-stuck");
    testsupport::FailingMediumDevice device(dir.path(), 8 << 20, std::chrono::milliseconds(0),
                                            makeExt4Image(dir, "stuck"));
    if (device.unavailable()) GTEST_SKIP() << *device.unavailable();
    device.holdReads({{0, 8 << 20}});
    const auto disk = device.kernelName();
    const auto node = "/dev/" + disk + " ";

    auto first = std::async(std::launch::async, [&] { return listedLine(node); });
    // The event: the probe's first read reached the medium (a hang guard only bounds the wait).
    for (int wait = 0; wait < 6000 && device.medium().reads().empty(); ++wait) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(device.medium().reads().empty()) << "nothing read the disk";
    const auto readBegan = std::chrono::steady_clock::now();
    const auto firstLine = first.get();
    EXPECT_NE(firstLine.find("not yet probed"), std::string::npos) << firstLine;
    ASSERT_TRUE(testsupport::probeRunsOn(disk));
    while (testsupport::probeRunsOn(disk) && std::chrono::steady_clock::now() - readBegan < 5min) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(testsupport::probeRunsOn(disk)) << "the probe was never given up on";
    // The read began a little before the medium saw it.
    EXPECT_GE(std::chrono::steady_clock::now() - readBegan, host::kStuckReadGrace - 2s);
    const auto line = listedLine(node);
    EXPECT_NE(line.find("unreadable"), std::string::npos) << line;

    // What is left is the killed reader, held in its read; let go, it ends and nothing is left unreaped.
    const auto left = probeProcessesOf(testsupport::presentAttachOf(disk));
    EXPECT_LE(left.size(), 1U);
    for (const auto pid : left) EXPECT_TRUE(killIsPending(pid)) << "process " << pid << " was not killed";
    device.injectFaults({});
    for (const auto pid : left) {
        for (int wait = 0; wait < 6000 && !processGone(pid); ++wait) std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(processGone(pid)) << "process " << pid << " was left behind";
    }
}

// A listing started inside a mounted volume leaves its probe of a slow disk running; the probe keeps no folder and
// no descriptor of the listing's, so the volume unmounts at once while the probe goes on.
TEST(AttachedImages, AProbeStartedInsideAMountedFolderHoldsNothingOfIt) {
    testsupport::TempDir dir("drevon-inside");
    fs::create_directory(dir / "slow");
    testsupport::FailingMediumDevice slow(dir / "slow", 8 << 20, 2s, makeExt4Image(dir, "slow"));
    if (slow.unavailable()) GTEST_SKIP() << *slow.unavailable();
    testsupport::MountedImage stick(dir / "stick.img", dir / "stick", 8);
    if (!stick.mounted()) GTEST_SKIP() << stick.failure();
    const auto disk = slow.kernelName();

    testsupport::ProgramOptions options;
    options.workingDirectory = stick.mountPoint();
    const auto run = testsupport::runBundleProgram("Resources/bin/diskutil", {"list"}, options);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    ASSERT_TRUE(testsupport::probeRunsOn(disk)) << "the probe ended with the listing";
    const auto probe = host::rootProbeOf(host::LinuxRoot{}, testsupport::presentAttachOf(slow.kernelName()));
    ASSERT_TRUE(probe.has_value());
    const auto process = fs::path("/proc") / std::to_string(*probe);
    EXPECT_EQ(fs::read_symlink(process / "cwd"), "/");
    // Nothing in the volume, and none of the listing's pipes (a reader of them would wait for the probe's end).
    for (const auto& fd : fs::directory_iterator(process / "fd")) {
        std::error_code gone;
        const auto target = fs::read_symlink(fd.path(), gone).string();
        if (gone) continue;
        EXPECT_FALSE(target.starts_with(stick.mountPoint().string()) || target.starts_with("pipe:") ||
                     target.starts_with("socket:"))
            << fd.path() << " -> " << target;
    }
    EXPECT_TRUE(stick.unmount()) << "the volume was held";
    EXPECT_TRUE(testsupport::probeRunsOn(disk)) << "the probe ended before the volume was unmounted";
}

// An ordinary account cannot open the disk, or can (a member of the disk group): while root's probe of a slow disk
// runs, its listing says the disk is not yet probed, never shows it blank, and reads nothing of the disk itself;
// once root's probe ended, it lists what root's probe found.
TEST(AttachedImages, AnOrdinaryUsersListingDuringRootsProbeSharesRootsProbe) {
    if (const auto why = testsupport::ordinaryAccountUnavailable()) GTEST_SKIP() << *why;
    const auto* diskGroup = ::getgrnam("disk");
    ASSERT_NE(diskGroup, nullptr);
    const std::vector<std::vector<gid_t>> accounts = {{}, {diskGroup->gr_gid}};
    for (const auto& groups : accounts) {
        testsupport::TempDir dir("drevon-shared-probe");
        testsupport::FailingMediumDevice device(dir.path(), 8 << 20, 2s, makeExt4Image(dir, "rooted"));
        if (device.unavailable()) GTEST_SKIP() << *device.unavailable();
        const auto node = "/dev/" + device.kernelName() + " ";
        const auto disk = device.kernelName();
        const auto userLine = [&] {
            const auto run = testsupport::runAsNobody(fs::path(buildpaths::bundleDir) / "Contents/Resources/bin/diskutil",
                                                      {"list"}, groups);
            EXPECT_EQ(run.exitCode, 0) << run.standardError;
            const auto at = run.standardOutput.find(node);
            return at == std::string::npos ? std::string()
                                           : run.standardOutput.substr(at, run.standardOutput.find('\n', at) - at);
        };

        const auto first = listedLine(node);
        // Tests run beside programs that list every disk: one of them may have probed the new disk first.
        if (first.find("not yet probed") == std::string::npos && !testsupport::probeRunsOn(disk)) {
            GTEST_SKIP() << "another program's listing probed the disk first: " << first;
        }
        EXPECT_NE(first.find("not yet probed"), std::string::npos) << first;
        ASSERT_TRUE(testsupport::probeRunsOn(disk));
        const auto during = userLine();
        const bool stillProbing = testsupport::probeRunsOn(disk);
        if (stillProbing) {
            EXPECT_NE(during.find("not yet probed"), std::string::npos) << during;
        }
        while (testsupport::probeRunsOn(disk)) std::this_thread::sleep_for(100ms);
        const auto after = userLine();
        EXPECT_NE(after.find("Linux ext4 \"rooted\""), std::string::npos) << after;
        EXPECT_EQ(device.medium().readsTouching(0, 4096), 1) << "the disk's head was read beside root's probe";
    }
}

// An ordinary user's probe of a disk (the listing of a member of the disk group started it) gives way to root's probe
// of the same attach. The medium holds every read until the test lets go of them: root's probe holds the user's
// probing process, waiting for its end, and reads nothing meanwhile; let go, the user's probe stops at its next read
// and keeps nothing; a listing of the user's that waited for the user's probe waits on for root's; and the user's
// listings show what root's probe found.
TEST(AttachedImages, AnOrdinaryUsersProbeGivesWayToRootsAndTheUserIsShownRootsFindings) {
    if (const auto why = testsupport::ordinaryAccountUnavailable()) GTEST_SKIP() << *why;
    const auto* diskGroup = ::getgrnam("disk");
    ASSERT_NE(diskGroup, nullptr);
    const std::vector<gid_t> groups{diskGroup->gr_gid};
    testsupport::TempDir dir("drevon-give-way");
    testsupport::makeFolder(dir.path(), 0, 0755);  // the account reaches its runtime folder in it
    testsupport::FailingMediumDevice device(dir.path(), 8 << 20, 0ms, makeExt4Image(dir, "rootfound"));
    if (device.unavailable()) GTEST_SKIP() << *device.unavailable();
    device.holdReads({{0, 8 << 20}});
    const auto disk = device.kernelName();
    const auto attach = testsupport::presentAttachOf(disk);
    const auto diskutil = fs::path(buildpaths::bundleDir) / "Contents/Resources/bin/diskutil";
    // The disk group reads the disk, as where udev runs (this machine's nodes are root's alone); put back at the end.
    const auto nodePath = "/dev/" + disk;
    struct stat node {};
    ASSERT_EQ(::stat(nodePath.c_str(), &node), 0);
    ASSERT_EQ(::chown(nodePath.c_str(), node.st_uid, diskGroup->gr_gid), 0);
    ASSERT_EQ(::chmod(nodePath.c_str(), 0660), 0);
    const std::shared_ptr<void> putBack(nullptr, [&](void*) {
        ::chmod(nodePath.c_str(), node.st_mode & 07777);
        ::chown(nodePath.c_str(), node.st_uid, node.st_gid);
    });
    // The account's runtime folder lasts across its runs, as a logged-in user's does: what its probes keep stays.
    const auto runtime = dir / "nobody-runtime";
    testsupport::makeFolder(runtime, 65534, 0700);
    testsupport::ProgramOptions asUser;
    asUser.environment["XDG_RUNTIME_DIR"] = runtime.string();
    const auto lineOf = [&](const testsupport::ProgramRun& run) {
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        const auto at = run.standardOutput.find("/dev/" + disk + " ");
        return at == std::string::npos ? std::string()
                                       : run.standardOutput.substr(at, run.standardOutput.find('\n', at) - at);
    };

    // The user's listing starts the user's probe, whose first read the medium holds.
    const auto first = lineOf(testsupport::runAsNobody(diskutil, {"list"}, groups, asUser));
    for (int wait = 0; wait < 6000 && device.medium().reads().empty(); ++wait) std::this_thread::sleep_for(10ms);
    if (host::rootProbeOf(host::LinuxRoot{}, attach)) GTEST_SKIP() << "another program's listing probed the disk first";
    const auto usersProbes = host::usersProbesOf(host::LinuxRoot{}, attach);
    ASSERT_FALSE(usersProbes.empty()) << "no probe of the user's reads the disk: " << first;
    const auto usersReads = device.medium().reads().size();
    ASSERT_GT(usersReads, 0U);

    // Another listing of the user's waits for that probe (seen watching the user's claims); then root lists the disks.
    auto waiting = testsupport::startAsNobody(diskutil, {"list"}, groups, asUser);
    while (!waiting.hasEnded() &&
           testsupport::processesWaitingForAProbe(waiting.pid(), runtime / "drevon/disk-content.json.probing").empty()) {
        std::this_thread::sleep_for(1ms);
    }
    testsupport::RunningProgram rootListing(diskutil, {"list"});
    // The event: root's probe holds a probing process of the user's, waiting for its end. A process of root's probe
    // in a read of the disk beside the user's probe is the fault (the kernel queues it behind the held read, so the
    // medium never sees it); a hang guard only bounds the look.
    bool heldTheUsers = false, readBeside = false;
    for (const auto guard = std::chrono::steady_clock::now() + 1min;
         !heldTheUsers && !readBeside && std::chrono::steady_clock::now() < guard;) {
        for (const auto pid : probeProcessesOf(attach)) {
            readBeside = readBeside || readsNow(pid);
            for (const auto held : testsupport::processesHeldBy(pid)) {
                heldTheUsers = heldTheUsers || std::find(usersProbes.begin(), usersProbes.end(), held) != usersProbes.end();
            }
        }
        if (!heldTheUsers) std::this_thread::sleep_for(1ms);
    }
    const auto rootProbe = host::rootProbeOf(host::LinuxRoot{}, attach);
    if (!heldTheUsers && rootProbe && probeProcessesOf(attach).empty()) {
        GTEST_SKIP() << "another build's listing probed the disk";
    }
    ASSERT_FALSE(readBeside) << "root's probe read the disk beside the user's";
    ASSERT_TRUE(heldTheUsers) << "root's probe never waited for the user's";
    EXPECT_EQ(device.medium().reads().size(), usersReads);

    // Let go, the user's held read returns: the user's probe stops there, and root's reads the disk.
    device.injectFaults({});
    const auto waited = lineOf(waiting.finish());
    // Unless its brief wait ran out first, it lists root's findings; it never lists the disk as holding nothing.
    EXPECT_TRUE(waited.find("\"rootfound\"") != std::string::npos || waited.find("not yet probed") != std::string::npos)
        << waited;
    EXPECT_EQ(rootListing.finish().exitCode, 0);
    testsupport::waitForProbeToEnd(disk);
    for (const auto pid : usersProbes) {
        for (int wait = 0; wait < 6000 && !processGone(pid); ++wait) std::this_thread::sleep_for(10ms);
    }
    // What the user's programs keep holds nothing of the disk, which they list as root's probe found it.
    const auto usersStore = runtime / "drevon/disk-content.json";
    const auto kept = fs::exists(usersStore) ? testsupport::readFile(usersStore) : std::string();
    EXPECT_EQ(kept.find("\"" + disk + "\""), std::string::npos) << kept;
    const auto after = lineOf(testsupport::runAsNobody(diskutil, {"list"}, groups, asUser));
    EXPECT_NE(after.find("Linux ext4 \"rootfound\""), std::string::npos) << after;
}

// A probe of an ordinary user's that its user holds still (stopped where its first read returned) reads nothing and
// would never give way: root's probe of the same attach does not wait for it, and keeps what it found while the
// user's probe still stands stopped. Root's probe runs here, keeping what it finds in a store of the test's own, so
// that other programs' probes of the disk neither stand in for it nor leave it nothing to do. (Waiting for the user's
// probe, it would stand for its 30 s grace; the look is bounded well below that.)
TEST(AttachedImages, RootsProbeDoesNotWaitForAUsersProbeHeldStill) {
    if (const auto why = testsupport::ordinaryAccountUnavailable()) GTEST_SKIP() << *why;
    const auto* diskGroup = ::getgrnam("disk");
    ASSERT_NE(diskGroup, nullptr);
    testsupport::TempDir dir("drevon-held-still");
    testsupport::makeFolder(dir.path(), 0, 0755);  // the account reaches its runtime folder in it
    testsupport::FailingMediumDevice device(dir.path(), 8 << 20, 0ms, makeExt4Image(dir, "stillroot"));
    if (device.unavailable()) GTEST_SKIP() << *device.unavailable();
    device.holdReads({{0, 8 << 20}});
    const auto disk = device.kernelName();
    const auto attach = testsupport::presentAttachOf(disk);
    const sample::DiskGroupNode node("/dev/" + disk, diskGroup->gr_gid);
    ASSERT_TRUE(node.made());
    const auto runtime = dir / "nobody-runtime";
    testsupport::makeFolder(runtime, 65534, 0700);
    testsupport::ProgramOptions asUser;
    asUser.environment["XDG_RUNTIME_DIR"] = runtime.string();
    const host::LinuxRoot machine;

    // The user's listing starts the user's probe, which the user stops as soon as it is seen (before it asks whether
    // to give way to another program's probe of root's); a read it began meanwhile the medium holds, and the stop
    // takes hold as that read returns.
    auto listing = testsupport::startAsNobody(fs::path(buildpaths::bundleDir) / "Contents/Resources/bin/diskutil",
                                              {"list"}, {diskGroup->gr_gid}, asUser);
    // (The listing's own child only hands the probe on, and the listing waits for it: it is left to go on.)
    const auto handsOn = [&](pid_t pid) {
        const auto stat = testsupport::readFile(fs::path("/proc") / std::to_string(pid) / "stat");
        const auto fields = stat.rfind(") ");
        return fields == std::string::npos || std::stoi(stat.substr(fields + 4)) == listing.pid();
    };
    std::vector<pid_t> usersProbes;
    while (usersProbes.empty() && !listing.hasEnded()) {
        usersProbes = host::usersProbesOf(machine, attach);
        std::erase_if(usersProbes, handsOn);
    }
    for (const auto pid : usersProbes) ::kill(pid, SIGSTOP);
    const std::shared_ptr<void> goOn(nullptr, [&](void*) {
        for (const auto pid : usersProbes) ::kill(pid, SIGCONT);
        for (const auto pid : usersProbes) {
            for (int wait = 0; wait < 6000 && !processGone(pid); ++wait) std::this_thread::sleep_for(10ms);
        }
    });
    listing.finish();
    if (usersProbes.empty()) GTEST_SKIP() << "the user's listing started no probe (another program's probe kept it)";
    device.injectFaults({});
    for (const auto pid : usersProbes) {
        for (int wait = 0; wait < 6000 && !host::isHeldStill(machine, pid); ++wait) std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(host::isHeldStill(machine, pid)) << pid;
    }

    const auto rootsStore = dir / "root-probes/disk-content.json";
    auto rootsProbe = std::async(std::launch::async, [&] {
        host::DiskContentStore(rootsStore).probeAndKeep(machine, attach, std::nullopt);
    });
    ASSERT_EQ(rootsProbe.wait_for(20s), std::future_status::ready) << "root's probe waited for the user's held still";
    for (const auto pid : usersProbes) EXPECT_TRUE(host::isHeldStill(machine, pid)) << pid;
    const auto kept = testsupport::readFile(rootsStore);
    EXPECT_NE(kept.find("\"stillroot\""), std::string::npos) << kept;
}

// A disk failing at its first sector, probed by a listing: the kernel logs the probe's failed reads as I/O errors
// of the disk. kernel-errors lists those lines as the tool's own probe's and counts none of them as the disk's.
TEST(AttachedImages, TheProbesOwnFailedReadsAreItsOwnInKernelErrors) {
    testsupport::TempDir dir("drevon-probe-errors");
    testsupport::FailingMediumDevice device(dir.path(), 8 << 20, std::chrono::milliseconds(0),
                                            makeExt4Image(dir, "failing"));
    if (device.unavailable()) GTEST_SKIP() << *device.unavailable();
    device.injectFaults({{0, 4096}});
    const auto node = "/dev/" + device.kernelName() + " ";
    const auto line = probedLine(node, device.kernelName(), "unreadable");
    ASSERT_NE(line.find("unreadable"), std::string::npos) << line;
    const auto alias = line.substr(0, line.find(' '));

    const auto run = testsupport::drevon({"kernel-errors", "--hours", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    int probes = 0;
    for (const auto listed : host::splitAtLineBreaks(run.standardOutput)) {
        if (listed.find(" " + alias + " ") == std::string_view::npos) continue;
        EXPECT_TRUE(listed.starts_with("  [PROBE] " + alias + " ")) << listed;
        ++probes;
    }
    if (probes == 0) GTEST_SKIP() << "the kernel logged none of the probe's failed reads: " << run.standardOutput;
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
    // A forged row would begin with the label's second line; a real alias may well begin "disk99" (disk997).
    EXPECT_EQ(list.standardOutput.find("\ndisk99\""), std::string::npos) << list.standardOutput;

    const auto alias = line.substr(0, line.find(' '));
    for (const auto& arguments : {std::vector<std::string>{"info", "-plist", alias},
                                                     std::vector<std::string>{"list", "-plist"}}) {
        const auto plist = testsupport::runBundleProgram("Resources/bin/diskutil", arguments);
        ASSERT_EQ(plist.exitCode, 0) << plist.standardError;
        EXPECT_TRUE(host::parsePropertyList(plist.standardOutput).has_value()) << arguments.front();
        EXPECT_EQ(plist.standardOutput.find('\x1b'), std::string::npos) << arguments.front();
    }
}

// A healthy disk of eight partitions (without partition scanning, as this kernel has no partition parsers): every
// partition is listed with its file system and label, and nothing of it is said to be missing.
TEST(AttachedImages, AHealthyDiskOfEightPartitionsIsListedWhole) {
    testsupport::TempDir dir("drevon-eight");
    sample::makeEightPartitionDisk(dir / "eight.img", dir.path());
    testsupport::AttachedImage attached(dir / "eight.img");
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    for (int i = 0; i < 8; ++i) {
        const auto place = "/dev/" + attached.kernelName() + "@" + std::to_string(sample::eightPartitionStart(i)) + " ";
        const auto label = "\"" + sample::eightPartitionLabel(i) + "\"";
        const auto partition = probedLine(place, attached.kernelName(), label);
        EXPECT_NE(partition.find("Linux Filesystem, "), std::string::npos) << partition;
        EXPECT_TRUE(partition.ends_with(label)) << partition;
    }
    EXPECT_EQ(listedLine("/dev/" + attached.kernelName() + " ").find("probed"), std::string::npos);
}

// A probe of a disk of eight partitions that stopped before the end (here the test's own, under bounds that every
// read spends, holding the disk's claim as a listing's probe does) is gone on with by the probe the next listing
// starts in a process of its own: it reads on from where the first stopped and lists the remaining partitions.
TEST(AttachedImages, AProbeThatStoppedIsGoneOnWithByTheProbingProcessOfTheNextListing) {
    testsupport::TempDir dir("drevon-eight-stopped");
    sample::makeEightPartitionDisk(dir / "eight.img", dir.path());
    testsupport::AttachedImage attached(dir / "eight.img");
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto disk = attached.kernelName();
    auto taken = claimProbeOf(disk);
    if (!taken) GTEST_SKIP() << "another program's listing probed the disk first";
    host::ProbeReadBounds crawling;
    crawling.crawling = 0ms;
    crawling.slowReads = 8;
    crawling.slowReadsPerPartition = 1;
    host::DiskContentStore::forThisUser(host::LinuxRoot{}).probeAndKeep(host::LinuxRoot{}, taken->attach,
                                                                        std::move(taken->claim), crawling);
    const auto stopped = keptProbeOf(disk);
    ASSERT_TRUE(stopped.is_object()) << "the stopped probe kept nothing";
    ASSERT_FALSE(stopped.at("unreached").empty()) << "the bounds did not stop the probe: " << stopped.dump();

    for (int i = 0; i < 8; ++i) {
        const auto place = "/dev/" + disk + "@" + std::to_string(sample::eightPartitionStart(i)) + " ";
        const auto label = "\"" + sample::eightPartitionLabel(i) + "\"";
        const auto partition = probedLine(place, disk, label);
        ASSERT_TRUE(partition.ends_with(label)) << partition;
    }
    const auto whole = listedLine("/dev/" + disk + " ");
    EXPECT_EQ(whole.find("probed"), std::string::npos) << whole;
}

// This kernel has no partition parsers, and losetup was not asked to scan: the partitions come from the table.
TEST(AttachedImages, AGptImageAttachedWithoutPartitionScanningShowsItsPartitions) {
    testsupport::TempDir dir("drevon-gpt");
    const auto fileSystem = makeExt4Image(dir, "archive");
    sample::makeGptDisk(dir / "disk.img", {testsupport::readFile(fileSystem)});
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

// A command naming a partition the kernel did not make, while another program probes its disk (here the test itself,
// holding the disk's claim as a probe does), waits for that probe and answers about the partition the probe found.
TEST(AttachedImages, ACommandAboutAnUnmadePartitionWaitsForItsDisksProbe) {
    testsupport::TempDir dir("drevon-gpt-claimed");
    const auto fileSystem = makeExt4Image(dir, "archive");
    sample::makeGptDisk(dir / "disk.img", {testsupport::readFile(fileSystem)});
    testsupport::AttachedImage attached(dir / "disk.img");
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    auto taken = claimProbeOf(attached.kernelName());
    if (!taken) GTEST_SKIP() << "another program's listing probed the disk first";
    const auto whole = listedLine("/dev/" + attached.kernelName() + " ");
    const auto alias = whole.substr(0, whole.find(' '));
    ASSERT_TRUE(alias.starts_with("disk")) << whole;

    testsupport::RunningProgram info(fs::path(buildpaths::bundleDir) / "Contents/Resources/bin/diskutil",
                                     {"info", "-plist", alias + "s1"});
    ASSERT_TRUE(sleepsInItsWait(info)) << "the command ended without waiting for the probe";
    host::DiskContentStore::forThisUser(host::LinuxRoot{}).probeAndKeep(host::LinuxRoot{}, taken->attach,
                                                                        std::move(taken->claim));
    const auto run = info.finish();
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_NE(run.standardOutput.find("<string>archive</string>"), std::string::npos) << run.standardOutput;
}

}  // namespace
