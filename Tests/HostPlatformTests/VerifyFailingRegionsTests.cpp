// Verification through the real checkers on loop devices over media that fail in one region each file system's
// boot sector or superblock names (its backups and folders too), as root and as a member of the disk group: a pass
// stands only on what was read, and a medium that failed is named at the first byte the tool itself failed to read,
// once, the same for both.

#include <gtest/gtest.h>

#include <grp.h>

#include <chrono>
#include <thread>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "DiskUtilityVerifyRuns.hpp"
#include "FileSystemLayouts.hpp"
#include "HostPlatform/BuildPaths.hpp"
#include "PinnedPages.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/OrdinaryAccountRun.hpp"
#include "Support/ProbedListing.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using sample::says;
using testsupport::formattedImage;

struct Case {
    std::string name;
    fs::path image;
    const char* label;
    std::uint64_t failingAt;  // the first failing byte; the medium fails `failingBytes` (none: 0) from there
    std::uint64_t failingBytes;
    // The words the verdict holds: "failed at byte N: " for a medium that could not be read, else a pass's.
    std::string expected;
};

std::string failsAt(std::uint64_t byte) { return "failed at byte " + std::to_string(byte) + ": Input/output error)"; }

std::vector<Case> extCases(const fs::path& dir) {
    std::vector<Case> cases;
    const std::string unusedInodes = "appears to be OK.\nNot read: the inode tables past the inodes in use (";
    for (const auto& [name, megabytes, block] : {std::tuple{"one-group", 16, "4096"}, std::tuple{"six-groups", 48, "1024"}}) {
        const auto image = formattedImage(dir / (std::string(name) + ".img"), "/usr/sbin/mkfs.ext4",
                                          {"-q", "-F", "-b", block, "-L", "worn"}, megabytes);
        auto places = sample::extPlaces(image);
        const auto size = places["Block size"];
        const auto at = [&](const char* place) { return places[place] * size; };
        const std::string group = std::string(" (") + name + ")";
        cases.push_back({"ext4 block bitmap" + group, image, "worn", at("Block bitmap"), size, failsAt(at("Block bitmap"))});
        cases.push_back({"ext4 inode bitmap" + group, image, "worn", at("Inode bitmap"), size, failsAt(at("Inode bitmap"))});
        // The second sector of inodes (3 and 4), in use: e2fsck names the block it read, the verdict the byte.
        const auto inUse = at("Inode table") + 512;
        cases.push_back({"ext4 inode table in use" + group, image, "worn", inUse, 512, failsAt(inUse)});
        cases.push_back({"ext4 inode table past the inodes in use" + group, image, "worn", at("Inode table end"), size,
                         unusedInodes});
        if (places.contains("Backup superblock")) {
            cases.push_back({"ext4 backup superblock" + group, image, "worn", at("Backup superblock"), size,
                             failsAt(at("Backup superblock"))});
            cases.push_back({"ext4 backup group descriptors" + group, image, "worn", at("Group descriptors"), size,
                             failsAt(at("Group descriptors"))});
        }
    }
    return cases;
}

std::vector<Case> fatCases(const fs::path& dir) {
    std::vector<Case> cases;
    // fsck.fat reads the whole table at once and names where that read began.
    const auto fat16 = formattedImage(dir / "fat16.img", "/usr/sbin/mkfs.vfat", {"-F", "16", "-n", "STICK"});
    const auto boot = testsupport::readFile(fat16).substr(0, 512);
    const auto reserved = static_cast<unsigned char>(boot[14]) | static_cast<unsigned char>(boot[15]) << 8;
    const std::uint64_t tableSector = (reserved + 8ULL) * 512;
    cases.push_back({"FAT16 table's ninth sector", fat16, "STICK", tableSector, 512, failsAt(tableSector)});
    for (const auto& [name, megabytes] : {std::pair{"fat32-64.img", 64}, std::pair{"fat32-128.img", 128}}) {
        const auto image = formattedImage(dir / name, "/usr/sbin/mkfs.vfat", {"-F", "32", "-n", "STICK"}, megabytes);
        for (const auto& [region, sector] : {std::pair{"FSInfo sector", 1}, std::pair{"backup boot sector", 6},
                                             std::pair{"backup boot region's last sector", 8}}) {
            cases.push_back({std::string("FAT32 ") + region + " (" + name + ")", image, "STICK",
                             sector * 512ULL, 512, failsAt(sector * 512ULL)});
        }
    }
    return cases;
}

// Meta groups keep their descriptors spread over the volume: e2fsck reads each meta group's first copy alone.
std::vector<Case> metaGroupCases(const fs::path& dir) {
    const auto image = formattedImage(dir / "meta.img", "/usr/sbin/mkfs.ext4",
                                      {"-q", "-F", "-O", "meta_bg,^resize_inode", "-b", "1024", "-g", "1024", "-L", "worn"},
                                      32);
    std::vector<Case> cases{{"ext4 meta groups, whole", image, "worn", 0, 0,
                             "appears to be OK.\nNot read: the inode tables past the inodes in use ("}};
    // The second meta group's descriptors, and their backups in its second and last groups; the first's backup.
    for (const std::uint64_t group : {16, 17, 31, 1}) {
        const auto at = sample::extGroupPlace(image, group, "Group descriptor").value_or(0) * 1024;
        cases.push_back({"ext4 meta groups, the descriptors in group " + std::to_string(group), image, "worn", at, 1024,
                         failsAt(at)});
    }
    return cases;
}

// Folders below the root, made by mtools: the last sector of a nested folder's last cluster fails.
std::vector<Case> fatFolderCases(const fs::path& dir) {
    std::vector<Case> cases;
    for (const auto& [name, bits, clusterSectors, megabytes] :
         {std::tuple{"FAT12", "12", "4", 4}, std::tuple{"FAT16", "16", "4", 16}, std::tuple{"FAT32", "32", "1", 64}}) {
        const auto image = formattedImage(dir / (std::string(name) + ".img"), "/usr/sbin/mkfs.vfat",
                                          {"-F", bits, "-s", clusterSectors, "-n", "STICK"}, megabytes);
        const auto withFolders = dir / (std::string(name) + "-folders.img");
        const auto last = sample::fatWithFolders(image, withFolders);
        const auto lastSector = last.first + last.second - 512;
        cases.push_back({std::string(name) + " folders, whole", withFolders, "STICK", 0, 0, "appears to be OK."});
        cases.push_back({std::string(name) + " folder's last sector", withFolders, "STICK", lastSector, 512,
                         failsAt(lastSector)});
    }
    return cases;
}

std::vector<Case> exfatCases(const fs::path& dir) {
    std::vector<Case> cases;
    for (const auto& [name, megabytes] : {std::pair{"card-16", 16}, std::pair{"card-64", 64}}) {
        const auto image = formattedImage(dir / (std::string(name) + ".img"), "/usr/sbin/mkfs.exfat", {"-L", "CARD"}, megabytes);
        // The boot region's checksum sector, and the backup boot region's first, sixth and last sectors.
        for (const std::uint64_t sector : {11, 12, 17, 23}) {
            cases.push_back({"exFAT sector " + std::to_string(sector) + " (" + name + ")", image, "CARD", sector * 512, 512,
                             failsAt(sector * 512)});
        }
        // A subfolder whose last sector fails: fsck.exfat left it out of its count and passed.
        const auto withFolder = dir / (std::string(name) + "-folder.img");
        const auto folder = sample::exfatWithFolder(image, withFolder);
        const auto lastSector = folder.first + folder.second - 512;
        // Whole, it passes: fsck.exfat's count is that of the folders read.
        cases.push_back({"exFAT subfolder, whole (" + std::string(name) + ")", withFolder, "CARD", 0, 0,
                         "appears to be OK."});
        cases.push_back({"exFAT subfolder's last sector (" + std::string(name) + ")", withFolder, "CARD", lastSector,
                         512, failsAt(lastSector)});
    }
    // Clusters of 32 MiB, the largest: a folder's cluster is longer than one read of the device gives.
    const auto large = formattedImage(dir / "card-32m.img", "/usr/sbin/mkfs.exfat", {"-c", "32M", "-L", "CARD"}, 1024);
    const auto folder = sample::exfatWithFolder(large, dir / "card-32m-folder.img");
    const auto lastSector = folder.first + folder.second - 512;
    cases.push_back({"exFAT subfolder's last sector (clusters of 32 MiB)", dir / "card-32m-folder.img", "CARD",
                     lastSector, 512, failsAt(lastSector)});
    return cases;
}

// Verifies the case's medium as root and as a member of the disk group (where there is an ordinary account), its
// region failing from after the disk was probed; with `pinned`, the region's pages are held in the kernel's cache
// from before it failed. False where no failing medium can be served here.
bool verifiesAsExpected(const Case& c, const fs::path& folder, bool pinned) {
    const auto* diskGroup = ::getgrnam("disk");
    const bool member = !testsupport::ordinaryAccountUnavailable() && diskGroup != nullptr;
    fs::create_directories(folder);
    testsupport::FailingMediumDevice medium(folder, fs::file_size(c.image), std::chrono::milliseconds(0), c.image);
    if (medium.unavailable()) return false;
    const auto device = "/dev/" + medium.kernelName();
    std::optional<sample::DiskGroupNode> node;
    if (member) node.emplace(device, diskGroup->gr_gid);
    // The disk's contents are probed while it still reads; then its cached blocks go, so the check reads it.
    testsupport::probedLine(device + " ", medium.kernelName(), c.label);
    std::optional<testsupport::PinnedPages> pages;
    if (pinned) {
        pages.emplace(device, c.failingAt, c.failingBytes);
        EXPECT_TRUE(pages->pinned());
    }
    if (c.failingBytes != 0) medium.injectFaults({{c.failingAt, c.failingBytes}});
    EXPECT_EQ(testsupport::runProgram("/usr/sbin/blockdev", {"--flushbufs", device}).exitCode, 0);

    std::vector<testsupport::ProgramRun> runs{sample::verify(device)};
    if (member) {
        EXPECT_EQ(testsupport::runProgram("/usr/sbin/blockdev", {"--flushbufs", device}).exitCode, 0);
        runs.push_back(sample::verifyAsDiskMember(device, diskGroup->gr_gid));
    }
    for (const auto& run : runs) {
        EXPECT_TRUE(says(run, c.expected)) << run.standardOutput << run.standardError;
        EXPECT_FALSE(says(run, "Repair command")) << run.standardOutput;
        const bool unreadable = c.expected.starts_with("failed at");
        EXPECT_EQ(run.exitCode, unreadable ? 1 : 0);
        if (!unreadable) continue;
        EXPECT_FALSE(says(run, "appears to be OK")) << run.standardOutput;
        // One reason for one failing region.
        const auto reason = sample::notCheckedReason(run);
        EXPECT_EQ(reason.find("failed at"), reason.rfind("failed at")) << reason;
    }
    if (runs.size() == 2) {
        EXPECT_EQ(sample::notCheckedReason(runs[0]), sample::notCheckedReason(runs[1]));
    }
    return true;
}

TEST(VerifyFailingRegions, APassStandsOnlyOnWhatWasReadAndAFailureIsNamedAtItsByte) {
    testsupport::TempDir dir("drevon-verify-regions");
    std::vector<Case> cases;
    for (auto* made : {&extCases, &metaGroupCases, &fatCases, &fatFolderCases, &exfatCases}) {
        const auto some = made(dir.path());
        cases.insert(cases.end(), some.begin(), some.end());
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!verifiesAsExpected(c, dir / std::to_string(&c - cases.data()), false)) {
            GTEST_SKIP() << "no failing medium can be served here";
        }
    }
}

// Pages of a failing region that another program holds in the kernel's cache (a probe of the new disk that read
// them while the medium still gave them) keep the region's old bytes, however they are asked to go: the regions
// only the tool reads (backups the checker never opens) fail there all the same, and one the checker reads through
// the cache too.
TEST(VerifyFailingRegions, ARegionWhosePagesStayInTheCacheIsReadFromTheMedium) {
    testsupport::TempDir dir("drevon-verify-pinned");
    std::vector<Case> cases;
    const auto ext2 = formattedImage(dir / "ext2.img", "/usr/sbin/mkfs.ext2", {"-q", "-F", "-b", "1024", "-L", "worn"}, 16);
    const auto backup = sample::extPlaces(ext2)["Backup superblock"] * 1024;
    cases.push_back({"ext2 backup superblock", ext2, "worn", backup, 1024, failsAt(backup)});
    for (const auto& meta : metaGroupCases(dir.path())) {
        if (meta.name.ends_with("group 16") || meta.name.ends_with("group 17")) cases.push_back(meta);
    }
    const auto fat32 = formattedImage(dir / "fat32.img", "/usr/sbin/mkfs.vfat", {"-F", "32", "-n", "STICK"}, 64);
    cases.push_back({"FAT32 backup boot sector", fat32, "STICK", 6 * 512, 512, failsAt(6 * 512)});
    const auto exfat = formattedImage(dir / "card.img", "/usr/sbin/mkfs.exfat", {"-L", "CARD"}, 16);
    cases.push_back({"exFAT backup boot sector", exfat, "CARD", 12 * 512, 512, failsAt(12 * 512)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!verifiesAsExpected(c, dir / std::to_string(&c - cases.data()), true)) {
            GTEST_SKIP() << "no failing medium can be served here";
        }
    }
}

// A medium that holds a read of a record only the tool reads (the checker passed without it) never answers: the
// verification still ends, while the read is held, and passes nothing it did not read.
TEST(VerifyFailingRegions, ARecordTheMediumHoldsEndsTheVerificationUnchecked) {
    testsupport::TempDir dir("drevon-verify-held");
    const auto ext2 = formattedImage(dir / "ext2.img", "/usr/sbin/mkfs.ext2", {"-q", "-F", "-b", "1024", "-L", "worn"}, 16);
    const auto backup = sample::extPlaces(ext2)["Backup superblock"] * 1024;
    fs::create_directories(dir / "medium");
    testsupport::FailingMediumDevice medium(dir / "medium", fs::file_size(ext2), std::chrono::milliseconds(0), ext2);
    if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
    const auto device = "/dev/" + medium.kernelName();
    testsupport::probedLine(device + " ", medium.kernelName(), "worn");
    medium.holdReads({{backup, 1024}});
    ASSERT_EQ(testsupport::runProgram("/usr/sbin/blockdev", {"--flushbufs", device}).exitCode, 0);
    testsupport::ProgramOptions options;
    options.environment["PATH"] = "/usr/local/bin:/usr/bin:/bin";
    testsupport::RunningProgram verifying(fs::path(buildpaths::bundleDir) / "Contents/Resources/bin/diskutil",
                                          {"verifyVolume", device}, options);
    // Bounds only a verification that waits on the medium for ever, which the test then lets go.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!verifying.hasEnded() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const bool endedWhileHeld = verifying.hasEnded();
    const int heldReads = medium.medium().readsTouching(backup, 1024);
    medium.injectFaults({});
    const auto run = verifying.finish();
    EXPECT_TRUE(endedWhileHeld) << "the verification waited on the held read";
    EXPECT_GE(heldReads, 1) << "the backup superblock was never asked for";
    EXPECT_EQ(run.exitCode, 1) << run.standardOutput << run.standardError;
    EXPECT_FALSE(says(run, "appears to be OK")) << run.standardOutput;
    EXPECT_NE(sample::notCheckedReason(run).find("failed at byte " + std::to_string(backup) +
                                                 ": the medium gave no answer within 20 s)"),
              std::string::npos)
        << run.standardOutput << run.standardError;
}

}  // namespace
