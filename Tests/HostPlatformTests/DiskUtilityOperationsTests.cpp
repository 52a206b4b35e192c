#include <gtest/gtest.h>

#include "HostPlatform/DiskUtility/DiskOperationPlan.hpp"
#include "HostPlatform/DiskUtility/DiskOperationRun.hpp"
#include "SampleLinuxMachine.hpp"
#include "Support/TempDir.hpp"

namespace {

std::vector<std::string> commandLines(const std::vector<host::ToolCommand>& steps) {
    std::vector<std::string> lines;
    for (const auto& step : steps) {
        std::string line = step.executable;
        for (const auto& argument : step.arguments) line += " [" + argument + "]";
        lines.push_back(line);
    }
    return lines;
}

TEST(DiskOperationPlan, RunsArgumentVectorsThroughUdisksOrUtilLinux) {
    const sample::LaptopCatalog laptop;
    const host::DiskHelperTools udisks{true, false};
    const host::DiskHelperTools plain{false, false};
    const host::DiskHelperTools withEject{false, true};
    const struct {
        host::DiskVerb verb;
        const char* target;
        host::DiskHelperTools tools;
        std::vector<std::string> steps;
        const char* success;
    } cases[] = {
        {host::DiskVerb::unmountDisk, "disk1", udisks,
         {"/usr/bin/udisksctl [unmount] [--no-user-interaction] [--block-device] [/dev/sda2]"},
         "Unmount of all volumes on disk1 was successful"},
        {host::DiskVerb::unmountDisk, "/dev/disk1s3", plain, {"/usr/bin/umount [/srv/media library]"},
         "Unmount of all volumes on disk1 was successful"},
        {host::DiskVerb::eject, "disk3", udisks,
         {"/usr/bin/udisksctl [unmount] [--no-user-interaction] [--block-device] [/dev/mmcblk0p1]",
          "/usr/bin/udisksctl [power-off] [--no-user-interaction] [--block-device] [/dev/mmcblk0]"},
         "Disk disk3 ejected"},
        {host::DiskVerb::eject, "disk3", withEject,
         {"/usr/bin/umount [/media/ada/SDCARD]", "/usr/bin/eject [/dev/mmcblk0]"}, "Disk disk3 ejected"},
        {host::DiskVerb::eject, "disk2", plain,
         {"/usr/bin/umount [/media/ada/d-i amd64]", "/usr/sbin/losetup [-d] [/dev/loop0]"}, "Disk disk2 ejected"},
        {host::DiskVerb::mount, "disk1s3", plain,
         {"/usr/bin/mount [-o] [nosuid,nodev] [/dev/sda3] [/media/TRANSFER]"}, "Volume TRANSFER on disk1s3 mounted"},
        {host::DiskVerb::mountDisk, "disk1", udisks,
         {"/usr/bin/udisksctl [mount] [--no-user-interaction] [--block-device] [/dev/sda3]"},
         "Volume(s) mounted successfully"},
        {host::DiskVerb::unmount, "disk1s2", udisks,
         {"/usr/bin/udisksctl [unmount] [--no-user-interaction] [--block-device] [/dev/sda2]"},
         "Volume media on disk1s2 unmounted"},
    };
    for (const auto& c : cases) {
        const auto plan = host::planDiskOperation(c.verb, laptop.find(c.target), c.tools);
        EXPECT_FALSE(plan.answer.has_value()) << c.target;
        EXPECT_EQ(commandLines(plan.steps), c.steps) << c.target;
        EXPECT_EQ(plan.successMessage, c.success) << c.target;
    }
    EXPECT_EQ(host::planDiskOperation(host::DiskVerb::mount, laptop.find("disk1s3"), plain).mountFolders,
              std::vector<std::string>{"/media/TRANSFER"});
}

TEST(DiskOperationPlan, RefusesWithoutRunningAnything) {
    const sample::LaptopCatalog laptop;
    const struct {
        host::DiskVerb verb;
        const char* target;
        const char* error;
        int exitCode;
    } cases[] = {
        {host::DiskVerb::unmountDisk, "disk0", "Unmount of disk0 failed: the disk holds the running system\n", 1},
        {host::DiskVerb::eject, "disk0s1", "Eject of disk0 failed: the disk holds the running system\n", 1},
        {host::DiskVerb::mount, "disk1s1", "Volume on disk1s1 failed to mount: it holds no file system\n", 1},
        {host::DiskVerb::unmount, "disk1s3", "Unmount of disk1s3 failed: volume not mounted\n", 1},
        {host::DiskVerb::mount, "disk1s2", "", 0},  // already mounted
    };
    for (const auto& c : cases) {
        const auto plan = host::planDiskOperation(c.verb, laptop.find(c.target), {true, true});
        ASSERT_TRUE(plan.answer.has_value()) << c.target;
        EXPECT_TRUE(plan.steps.empty()) << c.target;
        EXPECT_EQ(plan.answer->standardError, c.error) << c.target;
        EXPECT_EQ(plan.answer->exitCode, c.exitCode) << c.target;
    }
}

// mountDisk reports success only when a volume of the disk is mounted afterwards.
TEST(DiskOperationPlan, MountDiskWithNothingToMountFails) {
    const sample::LaptopCatalog laptop;
    auto match = laptop.find("disk3");
    const auto mounted = host::planDiskOperation(host::DiskVerb::mountDisk, match, {});
    EXPECT_FALSE(mounted.answer.has_value());  // already mounted: nothing runs and it succeeds
    EXPECT_TRUE(mounted.steps.empty());

    auto blank = *match.disk;  // a disk whose file systems could not be told (no udev, nothing probed)
    for (auto* volume : {&blank.whole, &blank.partitions.front()}) {
        volume->fileSystemType.clear();
        volume->mountPoint.reset();
    }
    match.disk = &blank;
    const auto plan = host::planDiskOperation(host::DiskVerb::mountDisk, match, {});
    ASSERT_TRUE(plan.answer.has_value());
    EXPECT_TRUE(plan.steps.empty());
    EXPECT_EQ(plan.answer->exitCode, 1);
    EXPECT_EQ(plan.answer->standardError, "Mount of disk3 failed: no mountable volume found\n");
}

TEST(DiskOperationPlan, MountFolderStaysOneFolderUnderMedia) {
    sample::LaptopCatalog laptop;
    auto match = laptop.find("disk1s3");
    auto volume = *match.volume;
    for (const auto& [label, folder] : std::vector<std::pair<std::string, std::string>>{
             {"../../etc", "/media/.._.._etc"}, {"..", "/media/disk1s3"}, {"", "/media/disk1s3"}}) {
        volume.label = label;
        match.volume = &volume;
        EXPECT_EQ(host::planDiskOperation(host::DiskVerb::mount, match, {}).mountFolders,
                  std::vector<std::string>{folder})
            << label;
    }
}

// A mount that fails takes back the folder it made for itself, and only that one.
TEST(DiskOperationRun, FailedMountRemovesTheFolderItMade) {
    testsupport::TempDir dir("drevon-mount-run");
    const auto made = dir / "holiday";
    const auto earlier = dir / "kept";  // an empty folder an earlier mount left
    std::filesystem::create_directory(earlier);
    host::DiskOperationPlan plan;
    plan.mountFolders = {made.string(), earlier.string()};
    plan.steps = {{"/usr/bin/mount", {"/dev/loop7", made.string()}}, {"/usr/bin/mount", {"/dev/loop8", earlier.string()}}};
    plan.successMessage = "Volume(s) mounted successfully";
    plan.failurePrefix = "Mount of disk7 failed";

    std::vector<std::string> ran;
    const auto failing = [&](const host::ToolCommand& step) {
        ran.push_back(step.arguments.front());
        return host::StepOutcome{true, 32, "mount: unknown filesystem type 'zfs_member'"};
    };
    const host::MadeMountFolders record(dir / "made.json");
    const auto answer = host::carryOutDiskOperation(plan, failing, record);
    EXPECT_EQ(answer.exitCode, 1);
    EXPECT_EQ(answer.standardError, "Mount of disk7 failed: mount: unknown filesystem type 'zfs_member'\n");
    EXPECT_EQ(ran, std::vector<std::string>{"/dev/loop7"});  // the first failure stops the rest
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_TRUE(std::filesystem::is_directory(earlier));

    const auto mounting = [](const host::ToolCommand&) { return host::StepOutcome{true, 0, ""}; };
    EXPECT_EQ(host::carryOutDiskOperation(plan, mounting, record).standardOutput, "Volume(s) mounted successfully\n");
    EXPECT_TRUE(std::filesystem::is_directory(made));  // a mount that worked keeps its folder
}

// The unmount that ends a mount takes back the folder the mount made, so the next volume of that label mounts
// there; a mount point someone else made stays, and so does one that is not empty or whose unmount failed.
TEST(DiskOperationRun, UnmountRemovesTheFolderTheMountMade) {
    testsupport::TempDir dir("drevon-unmount-run");
    const host::MadeMountFolders record(dir / "made.json");
    const auto made = dir / "holiday", another = dir / "photos", theirs = dir / "cdrom";
    std::filesystem::create_directory(theirs);
    const auto succeeding = [](const host::ToolCommand&) { return host::StepOutcome{true, 0, ""}; };
    host::DiskOperationPlan mount;
    mount.mountFolders = {made.string(), another.string()};
    mount.successMessage = "Volume(s) mounted successfully";
    ASSERT_EQ(host::carryOutDiskOperation(mount, succeeding, record).exitCode, 0);
    testsupport::writeFile(another / "placed meanwhile", "");

    host::DiskOperationPlan unmount;
    unmount.unmountFolders = {made.string(), another.string(), theirs.string()};
    unmount.steps = {{"/usr/bin/umount", {made.string()}}};
    unmount.failurePrefix = "Unmount of disk7 failed";
    const auto refusing = [](const host::ToolCommand&) { return host::StepOutcome{true, 32, "target is busy"}; };
    EXPECT_EQ(host::carryOutDiskOperation(unmount, refusing, record).exitCode, 1);
    EXPECT_TRUE(std::filesystem::is_directory(made));

    EXPECT_EQ(host::carryOutDiskOperation(unmount, succeeding, record).exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_TRUE(std::filesystem::exists(another / "placed meanwhile"));
    EXPECT_TRUE(std::filesystem::is_directory(theirs));
    // The same name made again by a later mount is that mount's, and goes with its unmount.
    mount.mountFolders = {made.string()};
    ASSERT_EQ(host::carryOutDiskOperation(mount, succeeding, record).exitCode, 0);
    EXPECT_EQ(host::carryOutDiskOperation(unmount, succeeding, record).exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(made));
}

}  // namespace
