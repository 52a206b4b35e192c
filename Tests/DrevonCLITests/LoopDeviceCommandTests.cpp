// verify and scan on real loop devices of this machine, as root and as an ordinary user with a PATH without /sbin:
// images of the test's own, attached, mounted and written by the test and taken down again.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "HostPlatform/Devices/NodeReadAdvice.hpp"
#include "HostPlatform/BuildPaths.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/MountedVolume.hpp"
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

    const auto refused = drevonAsNobody({"verify", "/dev/" + good.kernelName()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.standardOutput, "Volume Verification [NOT CHECKED]: Not checked: /dev/" + good.kernelName() +
                                          " could not be opened: permission denied; " +
                                          host::readAdviceFor("/dev/" + good.kernelName()) + ".\n")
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
    EXPECT_EQ(verified.standardOutput,
              "Volume Verification [FAILED]: Filesystem verification detected 1 issue(s) on " + device +
                  ". Back up important data before repairing. Then unmount it and run: e2fsck -f " + device + "\n"
                  "  ⚠ error: Inode 12 ref count is 5, should be 1.\n")
        << verified.standardError;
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
    EXPECT_NE(refused.standardError.find("raw needs root"), std::string::npos)
        << refused.standardError;
    EXPECT_EQ(refused.standardError.find("Finder"), std::string::npos) << refused.standardError;
    EXPECT_TRUE(isMountedAt(mounted.path()));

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

}  // namespace
