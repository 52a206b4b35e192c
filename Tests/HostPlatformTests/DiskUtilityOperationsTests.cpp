#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
              (std::vector<host::PlannedMountFolder>{{"/media/TRANSFER", 0}}));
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

// The volume group under "/" spans a second disk: that disk holds the running system as much as disk0 does.
TEST(DiskOperationPlan, EveryDiskUnderTheRootStackIsRefused) {
    sample::LaptopCatalog laptop;
    laptop.tree.setSlaves("dm-0", {"nvme0n1p3", "sda3"});
    const auto scan = host::scanSysBlock(host::LinuxRoot{laptop.tree.root()});
    laptop.catalog = host::buildLinuxDiskCatalog(scan, laptop.aliases, std::nullopt,
                                                 host::parseMountInfo(sample::kLaptopMountInfo),
                                                 [](const std::string&) { return std::nullopt; });
    for (const auto verb : {host::DiskVerb::eject, host::DiskVerb::unmountDisk}) {
        const auto plan = host::planDiskOperation(verb, laptop.find("disk1s2"), {true, true});
        ASSERT_TRUE(plan.answer.has_value());
        EXPECT_TRUE(plan.answer->standardError.ends_with("of disk1 failed: the disk holds the running system\n"))
            << plan.answer->standardError;
        EXPECT_TRUE(plan.steps.empty());
    }
    EXPECT_FALSE(host::planDiskOperation(host::DiskVerb::eject, laptop.find("disk3"), {true, true}).answer.has_value());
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
                  (std::vector<host::PlannedMountFolder>{{folder, 0}}))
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
    plan.mountFolders = {{made.string(), 0}, {earlier.string(), 1}};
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
    mount.mountFolders = {{made.string(), 0}, {another.string(), 1}};
    mount.steps = {{"/usr/bin/mount", {"/dev/loop7", made.string()}}, {"/usr/bin/mount", {"/dev/loop8", another.string()}}};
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
    mount.mountFolders.pop_back();
    mount.steps.pop_back();
    ASSERT_EQ(host::carryOutDiskOperation(mount, succeeding, record).exitCode, 0);
    EXPECT_EQ(host::carryOutDiskOperation(unmount, succeeding, record).exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(made));
}

// The mounts of one run, each on the folder the run gave it.
struct MountRun {
    std::vector<std::string> folders;
    host::StepRunner runner() {
        return [this](const host::ToolCommand& step) {
            folders.push_back(step.arguments.back());
            return host::StepOutcome{true, 0, ""};
        };
    }
};

// A second volume of a label already mounted goes on "<label> 1", as the desktop names it, and two volumes of
// one label in one run get folders of their own; an empty folder left by an earlier mount is used again.
TEST(DiskOperationRun, ASecondVolumeOfALabelMountsBesideTheFirst) {
    testsupport::TempDir dir("drevon-same-label");
    const auto label = (dir / "TRANSFER").string();
    testsupport::writeFile(dir / "TRANSFER" / "report.pdf", "");  // the first volume, mounted there
    std::filesystem::create_directory(label + " 2");                // empty, left by an earlier mount
    host::DiskOperationPlan plan;
    plan.mountFolders = {{label, 0}, {label, 1}};
    plan.steps = {{"/usr/bin/mount", {"/dev/sdb1", label}}, {"/usr/bin/mount", {"/dev/sdb2", label}}};
    plan.successMessage = "Volume(s) mounted successfully";
    const host::MadeMountFolders record(dir / "made.json");
    MountRun run;
    EXPECT_EQ(host::carryOutDiskOperation(plan, run.runner(), record).exitCode, 0);
    EXPECT_EQ(run.folders, (std::vector<std::string>{label + " 1", label + " 2"}));
    EXPECT_TRUE(std::filesystem::exists(dir / "TRANSFER" / "report.pdf"));

    // An empty volume mounted on the folder shows an empty folder: it is in use all the same.
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    const auto empty = dir / "EMPTY";
    std::filesystem::create_directory(empty);
    ASSERT_EQ(::mount("tmpfs", empty.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    plan.mountFolders = {{empty.string(), 0}};
    plan.steps = {{"/usr/bin/mount", {"/dev/sdc1", empty.string()}}};
    MountRun second;
    EXPECT_EQ(host::carryOutDiskOperation(plan, second.runner(), record).exitCode, 0);
    ::umount2(empty.c_str(), MNT_DETACH);
    EXPECT_EQ(second.folders, std::vector<std::string>{empty.string() + " 1"});
}

// Mounts made for real (tmpfs), so each has a mount of its own. The tool's mount ended outside it, and an
// administrator mounted something of theirs on the folder: the end of that mount leaves their folder alone.
TEST(DiskOperationRun, AFolderIsRemovedOnlyWithTheEndOfTheMountMadeOnIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    testsupport::TempDir dir("drevon-mount-end");
    const auto folder = (dir / "holiday").string();
    const host::MadeMountFolders record(dir / "made.json");
    const auto mounting = [](const host::ToolCommand& step) {
        const bool done = step.executable == "/usr/bin/umount"
                              ? ::umount2(step.arguments.back().c_str(), 0) == 0
                              : ::mount("tmpfs", step.arguments.back().c_str(), "tmpfs", 0, "size=64k") == 0;
        return host::StepOutcome{true, done ? 0 : 32, done ? "" : std::strerror(errno)};
    };
    host::DiskOperationPlan mount;
    mount.mountFolders = {{folder, 0}};
    mount.steps = {{"/usr/bin/mount", {"/dev/loop7", folder}}};
    host::DiskOperationPlan unmount;
    unmount.unmountFolders = {folder};
    unmount.steps = {{"/usr/bin/umount", {folder}}};

    ASSERT_EQ(host::carryOutDiskOperation(mount, mounting, record).exitCode, 0);
    ASSERT_EQ(::umount2(folder.c_str(), 0), 0);  // unmounted outside the tool
    ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=32k"), 0);  // the administrator's own mount
    EXPECT_EQ(host::carryOutDiskOperation(unmount, mounting, record).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // The folder found empty again and mounted on by the tool is the tool's once more, and goes with that mount.
    ASSERT_EQ(host::carryOutDiskOperation(mount, mounting, record).exitCode, 0);
    EXPECT_EQ(host::carryOutDiskOperation(unmount, mounting, record).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << "never the tool's: made by the administrator's";
}

}  // namespace
