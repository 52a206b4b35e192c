// verify and scan on real loop devices of this machine, as root and as an ordinary user with a PATH without /sbin:
// images of the test's own, attached, mounted and written by the test and taken down again.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "HostPlatform/Devices/NodeReadAdvice.hpp"
#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/MountedVolume.hpp"
#include "Support/ProbedListing.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::ext4Image;
using testsupport::formattedImage;
using testsupport::ProgramRun;

constexpr const char* kOrdinaryPath = "/usr/local/bin:/usr/bin:/bin";

testsupport::ProgramOptions withoutSbin() {
    testsupport::ProgramOptions options;
    options.environment["PATH"] = kOrdinaryPath;
    return options;
}

ProgramRun drevon(const std::vector<std::string>& arguments) {
    return testsupport::runBundleProgram("MacOS/drevon", arguments, withoutSbin());
}

ProgramRun drevonAsNobody(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                     (fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return testsupport::runProgram("/usr/bin/setpriv", command, withoutSbin());
}

bool isMountedAt(const fs::path& mountPoint) {
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        if (line.find(" " + mountPoint.string() + " ") != std::string::npos) return true;
    }
    return false;
}

using Mount = testsupport::MountedVolume;


// An image of `bytes` bytes whose classic partition table holds one Linux partition of `sectors` sectors from
// sector `first`.
fs::path imageWithOnePartition(const fs::path& image, std::uint64_t bytes, std::uint32_t first, std::uint32_t sectors) {
    std::string mbr(512, '\0');
    const auto putLittleEndian = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) mbr[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    mbr[446 + 4] = static_cast<char>(0x83);
    putLittleEndian(446 + 8, first);
    putLittleEndian(446 + 12, sectors);
    mbr[510] = static_cast<char>(0x55);
    mbr[511] = static_cast<char>(0xAA);
    testsupport::writeFile(image, mbr);
    fs::resize_file(image, bytes);
    return image;
}

// The line the disk utility lists for a kernel device; empty when it lists none.
std::string listedLineOf(const std::string& kernelName) {
    const auto list = testsupport::runBundleProgram("Resources/bin/diskutil", {"list"});
    const auto at = list.standardOutput.find(" /dev/" + kernelName + " ");
    if (at == std::string::npos) return {};
    const auto lineStart = list.standardOutput.rfind('\n', at) + 1;
    return list.standardOutput.substr(lineStart, list.standardOutput.find('\n', at) - lineStart);
}

// The alias the disk utility lists for a kernel device; empty when it lists none.
std::string aliasOf(const std::string& kernelName) {
    std::string alias;
    std::istringstream(listedLineOf(kernelName)) >> alias;
    return alias;
}

// The label a fresh low-level probe reads on `device`, with the device's cached blocks dropped first.
std::string blkidLabelOf(const std::string& device) {
    testsupport::runProgram("/usr/sbin/blockdev", {"--flushbufs", device});
    const auto probed = testsupport::runProgram("/usr/sbin/blkid", {"-p", "-o", "value", "-s", "LABEL", device});
    auto label = probed.standardOutput;
    while (!label.empty() && (label.back() == '\n' || label.back() == ' ')) label.pop_back();
    return label;
}

// Writes completed on a block device since the kernel made its node, as /sys/block/<name>/stat counts them.
std::uint64_t writesCounted(const std::string& kernelName) {
    std::ifstream stat("/sys/block/" + kernelName + "/stat");
    std::uint64_t fields[5] = {};
    for (auto& field : fields) stat >> field;
    return fields[4];
}

// A healthy ext4 volume being written gave FAILED, PASSED, FAILED: it is not checked in full while mounted
// read-write, and says so every time.
TEST(LoopDeviceCommands, VerifyOfAVolumeBeingWrittenIsNotChecked) {
    testsupport::TempDir dir("drevon-verify-written");
    testsupport::AttachedImage attached(ext4Image(dir.path(), "busy"), testsupport::AttachedImage::Access::writable);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    Mount mounted("/dev/" + attached.kernelName(), dir / "mnt");
    ASSERT_EQ(mounted.failure(), "");
    testsupport::BusyWriter writer(mounted.path());
    for (int run = 0; run < 3; ++run) {
        const auto verified = drevon({"verify", "/dev/" + attached.kernelName()});
        EXPECT_EQ(verified.exitCode, 1);
        EXPECT_EQ(verified.standardOutput,
                  "Volume Verification [NOT CHECKED]: Not checked: busy is mounted read-write, and a full check needs "
                  "it unmounted or mounted read-only; the file system itself records no errors (state: clean).\n")
            << verified.standardError;
    }
}

// Without /sbin on PATH a damaged FAT passed, and an ordinary user's healthy one was "found corrupt".
TEST(LoopDeviceCommands, VerifyOfFatWithoutSbinOnPathAsRootAndAsAnOrdinaryUser) {
    testsupport::TempDir dir("drevon-verify-fat");
    const auto healthy = formattedImage(dir / "stick.img", "/usr/sbin/mkfs.vfat", {"-n", "STICK"});
    fs::copy_file(healthy, dir / "damaged.img");
    {
        std::fstream bytes(dir / "damaged.img", std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekp(4 * 512 + 4);
        bytes.write("\xff\xff\xff\xff", 4);
    }
    testsupport::AttachedImage good(healthy), damaged(dir / "damaged.img");
    if (!damaged.attached()) GTEST_SKIP() << damaged.failure();

    const auto failed = drevon({"verify", "/dev/" + damaged.kernelName()});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.standardOutput.starts_with("Volume Verification [FAILED]: Filesystem verification detected "))
        << failed.standardOutput;
    const auto passed = drevon({"verify", "/dev/" + good.kernelName()});
    EXPECT_EQ(passed.exitCode, 0) << passed.standardOutput;

    // The refusal names the node with its alias, as every other answer about a disk does.
    const auto node = "/dev/" + good.kernelName();
    const auto refused = drevonAsNobody({"verify", node});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.standardOutput, "Volume Verification [NOT CHECKED]: Not checked: " + node + " (" +
                                          aliasOf(good.kernelName()) + ") could not be opened: permission denied; " +
                                          host::readAdviceFor(node) + ".\n")
        << refused.standardError;
}

// A failed verify gave three lines of boilerplate: it shows e2fsck's own finding and names the repair.
TEST(LoopDeviceCommands, AFailedVerifyShowsTheCheckersFindingAndTheRepair) {
    testsupport::TempDir dir("drevon-verify-finding");
    const auto image = ext4Image(dir.path(), "scratch");
    testsupport::writeFile(dir / "notes.txt", "notes");
    for (const auto& request : {"write " + (dir / "notes.txt").string() + " notes.txt",
                                std::string("sif notes.txt links_count 5")}) {
        ASSERT_EQ(testsupport::runProgram("/usr/sbin/debugfs", {"-w", "-R", request, image.string()}).exitCode, 0);
    }
    testsupport::AttachedImage attached(image);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto device = "/dev/" + attached.kernelName();

    const auto verified = drevon({"verify", device});
    EXPECT_EQ(verified.exitCode, 1);
    // The disk by its node with its alias beside it; the repair by the node alone.
    const auto named = verified.standardOutput.find(device + " (disk");
    ASSERT_NE(named, std::string::npos) << verified.standardOutput;
    const auto shown = verified.standardOutput.substr(named, verified.standardOutput.find(')', named) + 1 - named);
    EXPECT_EQ(verified.standardOutput,
              "Volume Verification [FAILED]: Filesystem verification detected 1 issue(s) on " + shown +
                  ". Back up important data before repairing. Then unmount it and run: e2fsck -f " + device + "\n"
                  "  ⚠ error: Inode 12 ref count is 5, should be 1.\n")
        << verified.standardError;
}

// A pass named the alias alone ("disk16 passed verification"): it names the node with the alias the disk utility
// lists beside it, as a failure does.
TEST(LoopDeviceCommands, APassedVerifyNamesTheNodeWithItsAlias) {
    testsupport::TempDir dir("drevon-verify-passed");
    testsupport::AttachedImage attached(ext4Image(dir.path(), "clean"));
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto device = "/dev/" + attached.kernelName();
    const auto alias = aliasOf(attached.kernelName());
    ASSERT_FALSE(alias.empty());

    // (The pass names what neither e2fsck nor the tool read: the inode tables past the inodes in use.)
    const auto verified = drevon({"verify", device});
    EXPECT_EQ(verified.exitCode, 0) << verified.standardError;
    EXPECT_TRUE(verified.standardOutput.starts_with("Volume Verification [PASSED]: Filesystem structure on " + device +
                                                    " (" + alias + ") passed verification with zero errors. Not read: "
                                                    "the inode tables past the inodes in use ("))
        << verified.standardOutput << verified.standardError;
}

// An ordinary user's scan of a mounted volume unmounted it, was then refused, and left it unmounted. A raw read on
// Linux never unmounts: the user is told the rights it needs, and the volume stays where it was; root's scan reads
// it mounted.
TEST(LoopDeviceCommands, ScanOfAMountedVolumeLeavesItMounted) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs as root, which runs the scan as nobody";
    testsupport::TempDir dir("drevon-scan-mounted");
    testsupport::AttachedImage attached(ext4Image(dir.path(), "stick"), testsupport::AttachedImage::Access::writable);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto device = "/dev/" + attached.kernelName();
    Mount mounted(device, dir / "mnt");
    ASSERT_EQ(mounted.failure(), "");

    const auto refused = drevonAsNobody({"scan", device, "--mode", "quick"});
    EXPECT_EQ(refused.exitCode, 1);
    // The device as the kernel names it, with its alias beside it.
    EXPECT_NE(refused.standardError.find("Reading " + device + " (disk"), std::string::npos) << refused.standardError;
    EXPECT_NE(refused.standardError.find("raw needs root"), std::string::npos)
        << refused.standardError;
    EXPECT_EQ(refused.standardError.find("Finder"), std::string::npos) << refused.standardError;
    EXPECT_TRUE(isMountedAt(mounted.path()));
    // A files scan of the device itself has no files to read, and says so by the same name.
    const auto files = drevon({"scan", device, "--mode", "files"});
    EXPECT_EQ(files.exitCode, 1);
    EXPECT_NE(files.standardError.find("and " + device + " (disk"), std::string::npos) << files.standardError;

    const auto scanned = drevon({"scan", device, "--mode", "quick"});
    EXPECT_EQ(scanned.exitCode, 0) << scanned.standardError;
    EXPECT_TRUE(isMountedAt(mounted.path()));
}

// The scenario as the user meets it: a volume in /etc/fstab with "users", which its user may unmount and mount. In a
// mount namespace of the test's own (so the machine's fstab is left alone), nobody's scan of it must neither unmount
// it nor mount it again: the same mount is there after the scan.
TEST(LoopDeviceCommands, ScanOfAUserMountableVolumeNeverUnmountsIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "mount namespaces need root";
    testsupport::TempDir dir("drevon-scan-fstab");
    testsupport::AttachedImage attached(ext4Image(dir.path(), "stick"), testsupport::AttachedImage::Access::writable);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto device = "/dev/" + attached.kernelName();
    fs::create_directories(dir / "stick");
    // The user reaches the mount point.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::replace);
    testsupport::writeFile(dir / "fstab", device + " " + (dir / "stick").string() + " ext4 users,noauto 0 0\n");
    const std::string script = R"(set -e
mount --make-rprivate /
mount --bind "$1" /etc/fstab
mount "$2"
before=$(grep " $2 " /proc/self/mountinfo | cut -d" " -f1)
status=0
setpriv --reuid=65534 --regid=65534 --clear-groups -- "$3" scan "$4" --mode quick || status=$?
after=$(grep " $2 " /proc/self/mountinfo | cut -d" " -f1 || true)
echo "scan $status, mount $before then ${after:-none}"
setpriv --reuid=65534 --regid=65534 --clear-groups -- umount "$2" && echo "the user may unmount it"
)";
    const auto drevonPath = (fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon").string();
    const auto run = testsupport::runProgram(
        "/usr/bin/unshare", {"-m", "/bin/sh", "-c", script, "sh", (dir / "fstab").string(), (dir / "stick").string(),
                             drevonPath, device},
        withoutSbin());
    if (run.exitCode != 0 && run.standardOutput.empty()) GTEST_SKIP() << "no mount namespace: " << run.standardError;
    const auto lines = run.standardOutput;
    ASSERT_NE(lines.find("scan "), std::string::npos) << lines << run.standardError;
    const auto mountIds = lines.substr(lines.find("mount ") + 6);
    const auto before = mountIds.substr(0, mountIds.find(' '));
    EXPECT_NE(lines.find("scan 1, mount " + before + " then " + before + "\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("the user may unmount it"), std::string::npos) << lines;
    EXPECT_NE(run.standardError.find("raw needs root"), std::string::npos)
        << run.standardError;
}

// A partition the kernel made no device of (an image attached without partition scanning) is scanned within its own
// bytes, read through its disk with the disk's rights: the summary says so, and the exports name the disk's sectors.
TEST(LoopDeviceCommands, ScanOfATablePartitionReadsItsBytesThroughItsDisk) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs as root, which runs the scan as nobody";
    testsupport::TempDir dir("drevon-scan-table");
    constexpr std::uint64_t MiB = 1 << 20;
    testsupport::AttachedImage attached(imageWithOnePartition(dir / "table.img", 16 * MiB, 2048, 8192));
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    if (fs::exists("/dev/" + attached.kernelName() + "p1")) GTEST_SKIP() << "the kernel scans loop partitions here";
    const auto disk = aliasOf(attached.kernelName());
    ASSERT_FALSE(disk.empty());
    const auto partition = disk + "s1";

    const auto csv = dir / "partition.csv";
    const auto map = dir / "partition.map";
    const auto scanned =
        drevon({"scan", partition, "--mode", "full", "--csv-out", csv.string(), "--mapfile-out", map.string()});
    ASSERT_EQ(scanned.exitCode, 0) << scanned.standardError;
    EXPECT_TRUE(scanned.standardOutput.starts_with("Surface Scan Complete: " + partition + " (")) << scanned.standardOutput;
    // The disk is named by its node, the alias beside it, on the screen and in the mapfile.
    const auto node = "/dev/" + attached.kernelName() + " (" + disk + ")";
    EXPECT_NE(scanned.standardOutput.find("  Source:   " + node + " bytes 1048576–5242879 (the kernel made no device of " +
                                          partition + ")"),
              std::string::npos)
        << scanned.standardOutput;
    EXPECT_NE(testsupport::readFile(map).find("# Target: " + partition + " (" + node + ")\n"), std::string::npos)
        << testsupport::readFile(map);
    // The rows cover the partition, sector 2048 up to sector 10240, and nothing else.
    std::istringstream rows(testsupport::readFile(csv));
    std::string row;
    std::getline(rows, row);
    std::uint64_t first = UINT64_MAX, end = 0, bytes = 0;
    while (std::getline(rows, row)) {
        std::vector<std::string> fields;
        std::istringstream cells(row);
        for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
        ASSERT_GE(fields.size(), 4U) << row;
        const std::uint64_t lba = std::stoull(fields[1]);
        const std::uint64_t length = std::stoull(fields[3]);
        first = std::min(first, lba);
        end = std::max(end, lba * 512 + length);
        bytes += length;
    }
    EXPECT_EQ(first, 2048U);
    EXPECT_EQ(end, 5 * MiB);
    EXPECT_EQ(bytes, 4 * MiB);

    // Whoever may not read the disk may not read its partition either, and is told what it needs.
    const auto refused = drevonAsNobody({"scan", partition, "--mode", "quick"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.standardError.find("raw needs root"), std::string::npos) << refused.standardError;
}

// blockers takes a mount point as it is typed: with spaces around it, a trailing "/", or relative to the working
// folder; and a whole-disk file system that is not mounted is still the disk named, with nothing mounted to inspect.
// A disk is named beside another image mounted on the machine, whose volume is not its own.
TEST(LoopDeviceCommands, BlockersTakesAMountPointAsTypedAndAnUnmountedDisk) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    testsupport::TempDir dir("drevon-blockers-typed");
    testsupport::AttachedImage attached(ext4Image(dir.path(), "held"), testsupport::AttachedImage::Access::writable);
    testsupport::AttachedImage beside(ext4Image(dir.path(), "beside"));
    if (!attached.attached() || !beside.attached()) GTEST_SKIP() << attached.failure() << beside.failure();
    const auto disk = aliasOf(attached.kernelName());
    const auto besideDisk = aliasOf(beside.kernelName());
    ASSERT_FALSE(disk.empty());
    ASSERT_FALSE(besideDisk.empty());
    Mount besideMounted("/dev/" + beside.kernelName(), dir / "beside-mnt", "ro");
    ASSERT_EQ(besideMounted.failure(), "");
    const auto besideRun = drevon({"blockers", besideDisk});
    EXPECT_EQ(besideRun.exitCode, 0) << besideRun.standardError;
    EXPECT_TRUE(besideRun.standardOutput.starts_with("Drevon Safe-Eject Blocker Inspector (" +
                                                     fs::canonical(besideMounted.path()).string() + "): "))
        << besideRun.standardOutput;

    const auto unmounted = drevon({"blockers", disk});
    EXPECT_EQ(unmounted.exitCode, 1);
    EXPECT_EQ(unmounted.standardError, "Blocker inspection error: /dev/" + attached.kernelName() + " (" + disk +
                                           ") has no mounted volume to inspect.\n");

    Mount mounted("/dev/" + attached.kernelName(), dir / "mnt");
    ASSERT_EQ(mounted.failure(), "");
    const auto mountPoint = fs::canonical(mounted.path()).string();
    auto options = withoutSbin();
    options.workingDirectory = dir.path();
    for (const auto& typed : {" " + mountPoint + " ", mountPoint + "/", std::string("mnt"), std::string("./mnt/"),
                              " " + disk + " "}) {
        SCOPED_TRACE(typed);
        const auto run = testsupport::runBundleProgram("MacOS/drevon", {"blockers", typed}, options);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_TRUE(run.standardOutput.starts_with("Drevon Safe-Eject Blocker Inspector (" + mountPoint + "): "))
            << run.standardOutput;
    }
}

// Run from a shell whose working folder is on the volume, blockers names that shell apart, in its text and in its
// JSON alike: the JSON left it out and gave an empty list for a volume the shell still held.
TEST(LoopDeviceCommands, BlockersNamesTheShellItWasStartedFromInEveryForm) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    testsupport::TempDir dir("drevon-blockers-shell");
    testsupport::AttachedImage attached(ext4Image(dir.path(), "held"), testsupport::AttachedImage::Access::writable);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    Mount mounted("/dev/" + attached.kernelName(), dir / "mnt");
    ASSERT_EQ(mounted.failure(), "");
    const auto mountPoint = fs::canonical(mounted.path()).string();
    auto options = withoutSbin();
    options.workingDirectory = mountPoint;
    const auto tool = (fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon").string();
    // The shell prints its own process ID, then runs each form and goes on (so it is no exec of the last).
    const auto run = testsupport::runProgram(
        "/bin/sh", {"-c", "echo $$; \"$0\" blockers \"$1\"; echo ---; \"$0\" blockers \"$1\" --json; true", tool,
                    mountPoint},
        options);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    const auto& out = run.standardOutput;
    const auto shell = out.substr(0, out.find('\n'));
    const auto split = out.find("\n---\n");
    ASSERT_NE(split, std::string::npos) << out;
    const auto text = out.substr(0, split);
    EXPECT_NE(text.find("⚠ PID " + shell + " (sh), which started this command, holds the volume too"),
              std::string::npos)
        << text;
    const auto json = host::parseJson(out.substr(split + 5));
    ASSERT_EQ(json.at("startedThisCommand").size(), 1u) << json.dump();
    EXPECT_EQ(std::to_string(json.at("startedThisCommand")[0].at("pid").get<int>()), shell);
    EXPECT_EQ(json.at("blockers").size(), 0u) << json.dump();
}

// A loop node used before keeps its write counter across detach and attach. An image attached to such a node and
// then made anew on its file (another file system, another label) is listed as the file now holds it, as a fresh
// probe of the node reads it: never the file system it held when first listed. So it is when its volume was also
// written through the device (mounted, written, unmounted) since the last listing: the device's count moved with
// the file's times.
TEST(LoopDeviceCommands, AnImageMadeAnewIsListedAsItsFileNowHoldsIt) {
    testsupport::TempDir dir("drevon-made-anew");
    const auto image = formattedImage(dir / "card.img", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", "FASTA"});
    std::string node;
    {
        testsupport::AttachedImage first(image, testsupport::AttachedImage::Access::writable);
        if (!first.attached()) GTEST_SKIP() << first.failure();
        node = first.kernelName();
        // A write through the node: its own first kilobyte, which ext4 leaves alone, written back.
        std::fstream device("/dev/" + node, std::ios::in | std::ios::out | std::ios::binary);
        std::string head(1024, '\0');
        ASSERT_TRUE(device.read(head.data(), 1024));
        device.seekp(0);
        ASSERT_TRUE(device.write(head.data(), 1024).flush());
    }
    testsupport::AttachedImage attached(image, testsupport::AttachedImage::Access::writable, node);
    ASSERT_TRUE(attached.attached()) << attached.failure();
    ASSERT_GT(writesCounted(node), 0u) << "the node's counters were reset: nothing here to tell";
    const auto device = "/dev/" + node;
    EXPECT_NE(listedLineOf(node).find("\"FASTA\""), std::string::npos) << listedLineOf(node);

    struct Remake {
        const char* mkfs;
        std::vector<std::string> arguments;
        const char* label;
    };
    for (const auto& remake : {Remake{"/usr/sbin/mkfs.ext2", {"-q", "-F", "-L", "FASTC"}, "FASTC"},
                               Remake{"/usr/sbin/mkfs.vfat", {"-n", "FASTV"}, "FASTV"}}) {
        SCOPED_TRACE(remake.mkfs);
        const auto writesBefore = writesCounted(node);
        {
            Mount mounted(device, dir / "mnt");
            ASSERT_EQ(mounted.failure(), "");
            std::ofstream(mounted.path() / "note.txt") << "written through the device";
        }
        ASSERT_GT(writesCounted(node), writesBefore);
        auto arguments = remake.arguments;
        arguments.push_back(image.string());
        ASSERT_EQ(testsupport::runProgram(remake.mkfs, arguments).exitCode, 0);
        ASSERT_EQ(blkidLabelOf(device), remake.label);
        const auto line = listedLineOf(node);
        EXPECT_NE(line.find(std::string("\"") + remake.label + "\""), std::string::npos) << line;
        EXPECT_EQ(line.find("FASTA"), std::string::npos) << line;
    }
}

// An image whose volume is mounted and being written: its file's times move with every write that reaches it, and
// the listing after each write still names its file system as it was made, not as a disk not yet probed.
TEST(LoopDeviceCommands, AMountedImageBeingWrittenKeepsItsLabel) {
    testsupport::TempDir dir("drevon-written-mounted");
    const auto image = formattedImage(dir / "diary.img", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", "DIARY"});
    testsupport::AttachedImage attached(image, testsupport::AttachedImage::Access::writable);
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto node = attached.kernelName();
    const auto first = testsupport::probedLine("/dev/" + node + " ", node, "\"DIARY\"");
    ASSERT_NE(first.find("\"DIARY\""), std::string::npos) << first;
    Mount mounted("/dev/" + node, dir / "mnt");
    ASSERT_EQ(mounted.failure(), "");
    for (int write = 0; write < 3; ++write) {
        SCOPED_TRACE(write);
        std::ofstream(mounted.path() / ("page" + std::to_string(write) + ".txt")) << "written through the device";
        ::sync();
        const auto line = listedLineOf(node);
        EXPECT_NE(line.find("\"DIARY\""), std::string::npos) << line;
    }
}

}  // namespace
