#include <gtest/gtest.h>

#include <unistd.h>

#include <map>

#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/GuardedFolder.hpp"
#include "HostPlatform/ToolPaths.hpp"
#include "HostPlatform/Volumes/VolumeInfoFixture.hpp"
#include "HostPlatform/Volumes/VolumeInfoLinux.hpp"
#include "SampleLinuxMachine.hpp"
#include "Support/FileOpens.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

TEST(VolumeInfo, LinuxVolumeFromTheMountTableAndStatvfs) {
    testsupport::TempDir dir("drevon-volumes");
    testsupport::FakeLinuxTree tree(dir / "root");
    sample::buildLaptop(tree);
    // Keyed by mount point. The first number is the capacity, which the last check of this test
    // reads back.
    const std::map<std::string, host::FileSystemSpace> spaces = {
        {"/", {490617856000, 301998768128, false}},
        {"/srv/media library", {2113784078336, 1327012794368, false}},
        {"/media/ada/SDCARD", {63847792640, 41205981184, false}},
        {"/media/ada/d-i amd64", {659554304, 0, true}},
        {"/run/user/1000", {1671598080, 1671512064, false}},
    };
    // The lookup is by exact key, so it answers only when asked about the mount point itself:
    // "/srv/media library/films/a.mkv" is no key and would give nothing. The map is captured by
    // reference and must outlive `volumes`.
    host::LinuxVolumeInfo volumes(host::LinuxRoot{tree.root()}, [&](const std::string& mountPoint) {
        const auto it = spaces.find(mountPoint);
        return it == spaces.end() ? std::nullopt : std::optional(it->second);
    });

    // "/srv/media" is the beginning of the text "/srv/media library" but not a folder above or in
    // it, so it must fall to "/".
    const struct {
        const char* path;
        const char* mountPoint;
        const char* type;
        bool internal;
        bool readOnly;
    } cases[] = {
        {"/srv/media library/films/a.mkv", "/srv/media library", "ext4", true, false},
        {"/srv/media", "/", "ext4", true, false},  // root on LVM over the internal NVMe disk
        {"/media/ada/SDCARD/DCIM", "/media/ada/SDCARD", "vfat", false, false},
        {"/media/ada/d-i amd64", "/media/ada/d-i amd64", "iso9660", false, true},
        {"/run/user/1000/x", "/run/user/1000", "tmpfs", true, false},
    };
    // Each volume's disk is read alone: nothing of the 4 TB disk is read for the others'.
    testsupport::FileOpens opens({std::filesystem::canonical(tree.root() / "sys/block/sda")});
    for (const auto& c : cases) {
        const auto info = volumes.volumeOf(c.path);
        ASSERT_TRUE(info.has_value()) << c.path;
        EXPECT_EQ(info->mountPoint, c.mountPoint) << c.path;
        EXPECT_EQ(info->fileSystemType, c.type) << c.path;
        EXPECT_EQ(info->internal, c.internal) << c.path;
        EXPECT_EQ(info->readOnly, c.readOnly) << c.path;
        EXPECT_EQ(info->importantAvailableBytes, info->availableBytes) << c.path;
        // Taken once per row, and it must hold that row's opens alone: if those of the first row,
        // on the 4 TB disk, were still there, the second row would fail.
        const auto reads = opens.take();
        EXPECT_EQ(!reads.empty(), c.mountPoint == std::string_view("/srv/media library")) << c.path;
    }
    EXPECT_EQ(volumes.volumeOf("/srv/media library")->capacityBytes, 2113784078336);
}

TEST(VolumeInfo, SimulatedMachineLooksUpTheLongestRecordedMountPoint) {
    testsupport::TempDir machine("drevon-machine");
    testsupport::writeFile(machine / "volumes.json", R"({
      "/": {"capacityBytes": 494384795648, "availableBytes": 301234565120, "importantAvailableBytes": 318012346368,
            "readOnly": true, "internal": true, "fileSystemType": "apfs"},
      "/Volumes/T7": {"capacityBytes": 1000202039296, "availableBytes": 412316860416,
            "importantAvailableBytes": 412316860416, "readOnly": false, "internal": false, "fileSystemType": "exfat"}
    })");
    // Mount points match by whole path components: "/Volumes/T7/Backups" lies in "/Volumes/T7",
    // while "/Volumes/T7x" merely shares its letters and goes to "/".
    host::FixtureVolumeInfo volumes(machine.path());
    EXPECT_EQ(volumes.volumeOf("/Volumes/T7/Backups")->mountPoint, "/Volumes/T7");
    EXPECT_EQ(volumes.volumeOf("/Volumes/T7")->fileSystemType, "exfat");
    EXPECT_EQ(volumes.volumeOf("/Volumes/T7x")->mountPoint, "/");
    // The record's own figure, 318012346368, and not the 301234565120 of availableBytes. On Linux,
    // above, the two are equal.
    EXPECT_EQ(volumes.volumeOf("/Users/ada")->importantAvailableBytes, 318012346368);
    // The same object must see the rewritten file, so an answer kept from the lookups above would
    // fail here. A record that cannot be read as numbers gives no volume, not one with a capacity
    // of zero.
    testsupport::writeFile(machine / "volumes.json", "{\"/\": {\"capacityBytes\": \"big\"}}");
    EXPECT_FALSE(volumes.volumeOf("/").has_value());
}

TEST(ToolPaths, MacToolsLeadToTheStandIns) {
    const auto bin = std::filesystem::path(buildpaths::bundleDir) / "Contents/Resources/bin";
    EXPECT_EQ(host::standInFolder(), bin);  // a test program lives outside the bundle
    EXPECT_EQ(host::toolPath("/usr/sbin/diskutil"), bin / "diskutil");
    EXPECT_EQ(host::toolPath("/usr/libexec/authopen"), bin / "authopen");
    EXPECT_EQ(host::toolPath("/usr/bin/log"), bin / "log");
    EXPECT_EQ(host::toolPath("/usr/bin/tmutil"), bin / "tmutil");
    EXPECT_EQ(host::toolPath("/usr/sbin/lsof"), "/usr/bin/lsof");
    EXPECT_EQ(host::toolPath("/usr/bin/hdiutil"), "/usr/bin/hdiutil");
    const auto smartctl = host::toolPath("/opt/homebrew/bin/smartctl");
    EXPECT_EQ(smartctl == bin / "smartctl", ::access("/usr/sbin/smartctl", X_OK) == 0);

    testsupport::TempDir machine("drevon-machine");
    testsupport::ScopedEnv fixture("DREVON_HOST_FIXTURE", machine.path().string());
    EXPECT_EQ(host::toolPath("/usr/sbin/lsof"), bin / "lsof");
    EXPECT_EQ(host::toolPath("/usr/local/bin/smartctl"), bin / "smartctl");
    EXPECT_EQ(host::toolPath("/usr/sbin/diskutil"), bin / "diskutil");
}

// A copied program outside any bundle runs stand-ins only from a folder no other user can change.
TEST(ToolPaths, TheBuildFolderServesOnlyWhileOthersCannotChangeIt) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir("drevon-tools");
    const auto user = ::geteuid();
    const auto bin = dir / "parent/bin";
    fs::create_directories(bin);
    // Set outright, since the modes of newly created folders depend on the umask.
    fs::permissions(dir / "parent", fs::perms::owner_all);
    fs::permissions(bin, fs::perms::owner_all);
    testsupport::writeFile(dir / "file", "");

    // The sticky bit helps on the parent alone. In a parent of mode 01707 others can add entries
    // but not rename or remove `bin`, so `bin` at 0700 stays guarded; on `bin` itself, 01707 would
    // still let them add a program.
    const struct {
        fs::perms parent;
        fs::perms folder;
        bool guarded;
    } cases[] = {
        {fs::perms::owner_all, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec, true},
        {fs::perms::owner_all, fs::perms::owner_all | fs::perms::others_write, false},
        {fs::perms::owner_all | fs::perms::others_all, fs::perms::owner_all, false},
        {fs::perms::owner_all | fs::perms::others_all | fs::perms::sticky_bit, fs::perms::owner_all, true},
        {fs::perms::owner_all, fs::perms::owner_all | fs::perms::others_all | fs::perms::sticky_bit, false},
    };
    for (const auto& c : cases) {
        // Replaces the whole mode, so nothing of the previous row remains. The owner keeps full
        // rights in every row, which lets the test go on without being root.
        fs::permissions(dir / "parent", c.parent);
        fs::permissions(bin, c.folder);
        EXPECT_EQ(host::isGuardedFolder(bin, user), c.guarded) << static_cast<int>(c.parent) << " "
                                                              << static_cast<int>(c.folder);
        EXPECT_EQ(host::standInFolder(std::nullopt, bin).has_value(), c.guarded);
    }
    // The last row left `bin` writable by others, which would make the link check below fail for
    // the wrong reason.
    fs::permissions(dir / "parent", fs::perms::owner_all);
    fs::permissions(bin, fs::perms::owner_all);
    EXPECT_FALSE(host::isGuardedFolder(dir / "missing", user));
    EXPECT_FALSE(host::isGuardedFolder(dir / "file", user));
    fs::create_directory_symlink(bin, dir / "link");
    // Judged by the folder it leads to: a link's own mode reads 0777 on Linux and would never
    // pass.
    EXPECT_TRUE(host::isGuardedFolder(dir / "link", user));
    // Giving a folder to another owner or group takes root.
    if (user == 0) {
        // The members of another group are other users; root's group is root's.
        ASSERT_EQ(::chown(bin.c_str(), 0, 65534), 0);
        fs::permissions(bin, fs::perms::owner_all | fs::perms::group_all);
        EXPECT_FALSE(host::isGuardedFolder(bin, 0));
        fs::permissions(bin, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        EXPECT_TRUE(host::isGuardedFolder(bin, 0));
        // Ownership now decides: `bin` is guarded for its new owner and no longer for root. Its
        // parent still belongs to root, which must not count against user 65534.
        ASSERT_EQ(::chown(bin.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(host::isGuardedFolder(bin, 0));
        EXPECT_TRUE(host::isGuardedFolder(bin, 65534));
    }
    // The bundle that holds the running program serves whatever the build folder is.
    const auto bundle = host::Bundle::at(buildpaths::bundleDir);
    ASSERT_TRUE(bundle.has_value());
    EXPECT_EQ(host::standInFolder(bundle, dir / "missing"), bundle->resourcesFolder() / "bin");
}

// The kernel's own files pass every look at owner, mode and folder for root (a process's command line under /proc
// is root's file in root's folder whenever that process is root's or setuid), and hold text someone else chose: they
// are never a user's own file. A file of the same owner and mode in a guarded folder is.
TEST(GuardedFiles, TheKernelsOwnFilesAreNobodysOwnFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "the kernel's files are root's";
    testsupport::TempDir dir("drevon-guarded-file");
    testsupport::writeFile(dir / "own.json", "{}");
    // Mode 0444 is what /proc gives cmdline and stat, so the refusals below cannot come from the
    // mode.
    ASSERT_EQ(::chmod((dir / "own.json").c_str(), 0444), 0);
    EXPECT_EQ(host::readGuardedFile(dir / "own.json", 0), "{}");
    const std::string process = "/proc/" + std::to_string(::getpid());
    const std::string sysfs = "/sys/kernel/uevent_seqnum";
    for (const auto& kernels : {process + "/cmdline", process + "/stat", sysfs}) {
        // A path that is absent here, as where /sys is not mounted, would be refused anyway and
        // prove nothing.
        if (::access(kernels.c_str(), R_OK) != 0) continue;
        EXPECT_FALSE(host::readGuardedFile(kernels, 0).has_value()) << kernels;
    }
}

}  // namespace
