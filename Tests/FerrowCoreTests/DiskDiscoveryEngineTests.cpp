#include <gtest/gtest.h>

#include <memory>
#include <system_error>

#include "FerrowCore/Engine/DiskDiscoveryEngine.hpp"
#include "FerrowCore/Models/DiskOperationError.hpp"
#include "RecordingDiskUtility.hpp"

namespace {

using ferrow::DiskDiscoveryEngine;
using ferrow::DiskOperationError;
using ferrow::PhysicalDiskInfo;
using ferrowtest::plistDict;
using ferrowtest::RecordingDiskUtility;
using Strings = std::vector<std::string>;

// The tool must be declared before the engine, because members are initialised in declaration
// order and the engine is built from the tool. Shared ownership lets a test add answers and read
// the log after the engine has been given it.
struct Fixture {
    std::shared_ptr<RecordingDiskUtility> tool = std::make_shared<RecordingDiskUtility>();
    DiskDiscoveryEngine engine{tool};
};

// An empty partition list matters: a disk without partitions can still be mounted itself, and the
// scan then presents it as its own volume.
host::PlistDictionary wholeDiskEntry(const char* id, host::PlistArray partitions = {}) {
    return plistDict({{"DeviceIdentifier", id}, {"Partitions", std::move(partitions)}});
}

host::PlistDictionary partitionEntry(const char* id) {
    return plistDict({{"DeviceIdentifier", id}, {"Content", "Apple_HFS"}});
}

host::PlistDictionary diskInfo(const char* id, bool internal, const char* bus) {
    return plistDict({{"DeviceIdentifier", id}, {"Internal", internal}, {"BusProtocol", bus}, {"MediaName", id}});
}

// "ParentWholeDisk" is left out, so the engine has to supply the parent from the list entry that
// contains the partition.
host::PlistDictionary volumeInfo(const char* id, const char* mountPoint) {
    return plistDict({{"DeviceIdentifier", id}, {"MountPoint", mountPoint}, {"FilesystemType", "hfs"}});
}

Strings ids(const std::vector<PhysicalDiskInfo>& disks) {
    Strings result;
    for (const auto& disk : disks) result.push_back(disk.id);
    return result;
}

TEST(DiskDiscoveryEngine, ScanDescribesEachDiskAndItsPartitionsInDiskOrder) {
    Fixture f;
    // The list order is deliberately unsorted, with disk10 ahead of disk2, so that sorting by
    // number can be told apart from both list order and text order.
    f.tool->answer(
        "list -plist",
        plistDict({{"WholeDisks", host::PlistArray{"disk0", "disk5", "disk10", "disk2"}},
                   {"AllDisksAndPartitions",
                    host::PlistArray{wholeDiskEntry("disk0", {partitionEntry("disk0s1")}), wholeDiskEntry("disk5"),
                                     wholeDiskEntry("disk10", {partitionEntry("disk10s1"), partitionEntry("disk10s2")}),
                                     wholeDiskEntry("disk2")}}}));
    f.tool->answer("info -plist disk0", diskInfo("disk0", true, "Apple Fabric"));
    f.tool->answer("info -plist disk0s1", volumeInfo("disk0s1", "/"));
    // The lambda is called on the spot to add a mount point to an otherwise ordinary disk
    // description.
    f.tool->answer("info -plist disk5", [] {
        auto info = diskInfo("disk5", false, "Disk Image");
        info.entries["MountPoint"] = "/Volumes/Installer";  // formatted as a whole
        return info;
    }());
    f.tool->answer("info -plist disk10", diskInfo("disk10", false, "USB"));
    f.tool->answer("info -plist disk10s1", volumeInfo("disk10s1", "/Volumes/Backup"));
    f.tool->answer("info -plist disk10s2", 1, "", "Could not find disk: disk10s2");
    f.tool->answer("info -plist disk2", diskInfo("disk2", false, "USB"));

    const auto disks = f.engine.scanAllDisks();
    // External physical disks come first, ordered by number, so 2 precedes 10. The disk image
    // follows, and the internal disk is last.
    EXPECT_EQ(ids(disks), (Strings{"disk2", "disk10", "disk5", "disk0"}));
    // Descriptions are requested in list order, with a disk's partitions right after the disk
    // itself. Sorting therefore happens after the queries.
    EXPECT_EQ(f.tool->runs,
              (Strings{"list -plist", "info -plist disk0", "info -plist disk0s1", "info -plist disk5",
                       "info -plist disk10", "info -plist disk10s1", "info -plist disk10s2", "info -plist disk2"}));

    const auto& image = disks[2];
    ASSERT_EQ(image.volumes.size(), 1u);
    EXPECT_EQ(image.volumes[0].id, "disk5");
    EXPECT_EQ(image.volumes[0].wholeDiskID, "disk5");
    EXPECT_EQ(image.volumes[0].mountPoint, "/Volumes/Installer");

    // Two partitions were listed, but the query for disk10s2 failed, so one volume remains and the
    // disk itself is kept.
    ASSERT_EQ(disks[1].volumes.size(), 1u);
    EXPECT_EQ(disks[1].volumes[0].wholeDiskID, "disk10");  // no "ParentWholeDisk": the disk it was listed under
    EXPECT_TRUE(disks[3].containsBootVolume);
    EXPECT_TRUE(disks[3].volumes[0].isBootVolume);
}

TEST(DiskDiscoveryEngine, DescriptionsThatCannotBeHadLeaveTheirItemOut) {
    Fixture f;
    // There is no "WholeDisks" key here, and the disks are still found through the partition list.
    f.tool->answer("list -plist",
                   plistDict({{"AllDisksAndPartitions",
                               host::PlistArray{
                                   wholeDiskEntry("disk1"), wholeDiskEntry("disk2"), wholeDiskEntry("disk3"),
                                   wholeDiskEntry("disk4"),
                                   wholeDiskEntry("disk6", {partitionEntry("disk6s1"), partitionEntry("disk6s2"),
                                                            partitionEntry("disk6s3"), partitionEntry("disk6s4")})}}}));
    // Four disks fail in different ways: an error status, a launch failure, unreadable output, and
    // a valid list whose root is an array instead of a dictionary. Each drops its own disk without
    // ending the scan.
    f.tool->answer("info -plist disk1", 1, "", "Could not find disk: disk1");
    f.tool->failToLaunch("info -plist disk2");
    f.tool->answer("info -plist disk3", 0, "not a property list");
    f.tool->answer("info -plist disk4", host::PlistArray{diskInfo("disk4", false, "USB")});
    f.tool->answer("info -plist disk6", diskInfo("disk6", false, "USB"));
    // The same idea at partition level: failed launch, wrong root type, missing identifier. disk6
    // survives with its one usable volume, disk6s4.
    f.tool->failToLaunch("info -plist disk6s1");
    f.tool->answer("info -plist disk6s2", 0, "<plist><string>disk6s2</string></plist>");
    f.tool->answer("info -plist disk6s3", plistDict({{"MountPoint", "/Volumes/Nameless"}}));  // no identifier
    f.tool->answer("info -plist disk6s4", volumeInfo("disk6s4", "/Volumes/Kept"));

    const auto disks = f.engine.scanAllDisks();
    ASSERT_EQ(ids(disks), Strings{"disk6"});
    ASSERT_EQ(disks[0].volumes.size(), 1u);
    EXPECT_EQ(disks[0].volumes[0].id, "disk6s4");
}

TEST(DiskDiscoveryEngine, NoListNoDisks) {
    Fixture missing;
    // An answer is prepared although the tool is unavailable, so the empty log shows that the
    // engine checks availability before running anything.
    missing.tool->available = false;
    missing.tool->answer("list -plist", plistDict({{"WholeDisks", host::PlistArray{"disk0"}}}));
    EXPECT_TRUE(missing.engine.scanAllDisks().empty());
    EXPECT_TRUE(missing.tool->runs.empty());

    Fixture failing;
    // A failed list ends the scan after that one run, with no follow-up queries and no exception.
    failing.tool->answer("list -plist", 1, "<plist><dict/></plist>", "diskutil: failed");
    EXPECT_TRUE(failing.engine.scanAllDisks().empty());
    EXPECT_EQ(failing.tool->runs, Strings{"list -plist"});

    Fixture unlaunchable;
    unlaunchable.tool->failToLaunch("list -plist");
    EXPECT_TRUE(unlaunchable.engine.scanAllDisks().empty());
}

TEST(DiskDiscoveryEngine, SanitizedIdentifiers) {
    // Surrounding whitespace and the prefix "/dev/" are removed, and the raw form "/dev/rdisk4"
    // becomes disk4. A bare "rdisk4" is refused, since the "r" is dropped along with the path.
    // What remains must match in full, so trailing letters, inner blanks and shell characters give
    // no identifier.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/dev/rdisk4", "disk4"},     {"/dev/disk4s1", "disk4s1"},    {" disk4s1\n", "disk4s1"},
        {"disk12s3s1", "disk12s3s1"}, {"rdisk4", std::nullopt},       {"", std::nullopt},
        {"disk4 s1", std::nullopt},   {"disk4a", std::nullopt},       {"/dev/sda", std::nullopt},
        {"-disk4", std::nullopt},     {"disk4;reboot", std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(DiskDiscoveryEngine::sanitizeDiskIdentifier(input), expected) << input;
    }
}

TEST(DiskDiscoveryEngine, OperationsRunTheVerbOnTheSanitizedIdentifier) {
    Fixture f;
    // Answers are keyed by the exact command, so a wrong verb or an uncleaned identifier would not
    // find its reply. The flag passed to unmount selects "unmountDisk" for a whole disk and
    // "unmount" for one volume.
    f.tool->answer("eject disk4", 0, "Disk disk4 ejected\n");
    f.tool->answer("unmountDisk disk4", 0, "  Unmount of all volumes on disk4 was successful\n");
    f.tool->answer("unmount disk4s1", 0, "Volume T7 on disk4s1 unmounted\n");
    f.tool->answer("mount disk4s1", 0, "Volume T7 on disk4s1 mounted\n");

    EXPECT_EQ(f.engine.eject("/dev/rdisk4"), "Disk disk4 ejected");
    EXPECT_EQ(f.engine.unmount("/dev/disk4", true), "Unmount of all volumes on disk4 was successful");
    EXPECT_EQ(f.engine.unmount("disk4s1", false), "Volume T7 on disk4s1 unmounted");
    EXPECT_EQ(f.engine.mount(" disk4s1 "), "Volume T7 on disk4s1 mounted");
    EXPECT_EQ(f.tool->runs, (Strings{"eject disk4", "unmountDisk disk4", "unmount disk4s1", "mount disk4s1"}));
}

TEST(DiskDiscoveryEngine, OperationFailuresCarryTheToolsWords) {
    Fixture f;
    // The error text is preferred when it has content, and its outer whitespace is trimmed, as for
    // disk5. If it is empty or blank, the standard output is used instead: eject trims it, while
    // mount and unmount keep its trailing newline.
    f.tool->answer("eject disk4", 1, "Disk disk4 is busy\n");
    f.tool->answer("unmount disk4s1", 1, "Disk disk4s1 is busy\n");
    f.tool->answer("unmountDisk disk4", 1, "Unmount failed\n");
    f.tool->answer("mount disk4s1", 1, "Mount failed\n", "  ");
    f.tool->answer("eject disk5", 16, "ignored", "\nUnmount of disk5 failed: at least one volume is in use\n");

    // Catches just the operation error; another exception type would escape and fail the test. If
    // nothing is thrown, a failure is recorded and an empty case is returned so that the
    // comparison can still run.
    auto failure = [](auto&& operation) -> DiskOperationError::Case {
        try {
            operation();
        } catch (const DiskOperationError& error) {
            return error.errorCase();
        }
        ADD_FAILURE() << "no error";
        return {};
    };
    using E = DiskOperationError;
    EXPECT_EQ(failure([&] { f.engine.eject("/dev/rdisk4"); }), E::Case(E::EjectFailed{"disk4", "Disk disk4 is busy"}));
    EXPECT_EQ(failure([&] { f.engine.unmount("disk4s1", false); }),
              E::Case(E::EjectFailed{"disk4s1", "Disk disk4s1 is busy\n"}));
    EXPECT_EQ(failure([&] { f.engine.unmount("disk4", true); }), E::Case(E::EjectFailed{"disk4", "Unmount failed\n"}));
    EXPECT_EQ(failure([&] { f.engine.mount("disk4s1"); }), E::Case(E::MountFailed{"disk4s1", "Mount failed\n"}));
    EXPECT_EQ(failure([&] { f.engine.eject("disk5"); }),
              E::Case(E::EjectFailed{"disk5", "Unmount of disk5 failed: at least one volume is in use"}));

    // Refused identifiers are reported exactly as the caller passed them, and the unchanged run
    // count shows that the tool was never started for them.
    const auto runsBefore = f.tool->runs.size();
    EXPECT_EQ(failure([&] { f.engine.mount("/dev/rdisk4a"); }), E::Case(E::InvalidDiskIdentifier{"/dev/rdisk4a"}));
    EXPECT_EQ(failure([&] { f.engine.eject(""); }), E::Case(E::InvalidDiskIdentifier{""}));
    EXPECT_EQ(f.tool->runs.size(), runsBefore);

    f.tool->failToLaunch("eject disk6");
    // A launch failure is not turned into an operation error here, so callers of a single
    // operation must be ready for both exception types.
    EXPECT_THROW(f.engine.eject("disk6"), std::system_error);
}

TEST(DiskDiscoveryEngine, EjectAllExternalLeavesSystemDisksAloneAndGoesOnAfterAFailure) {
    Fixture f;
    // Sets nothing but the identifier, so the flags changed below are what separates the skipped
    // disks from the others.
    auto disk = [](const char* id) {
        PhysicalDiskInfo info;
        info.id = id;
        return info;
    };
    auto internal = disk("disk0");
    internal.isInternal = true;
    auto image = disk("disk5");
    image.isDiskImage = true;
    auto container = disk("disk6");
    container.isVirtualAPFSContainer = true;
    auto bootExternal = disk("disk7");
    bootExternal.containsBootVolume = true;
    f.tool->answer("eject disk2", 0, "Disk disk2 ejected");
    f.tool->answer("eject disk3", 1, "", "Disk disk3 is busy");
    f.tool->failToLaunch("eject disk8");
    f.tool->answer("eject disk9", 0, "Disk disk9 ejected");

    // The skipped disks are mixed with the ejectable ones, and failures sit before a success, so
    // stopping early would lose disk9.
    const auto result = f.engine.ejectAllExternal(
        {internal, disk("disk2"), image, disk("disk3"), container, bootExternal, disk("disk8"), disk("disk9")});
    EXPECT_EQ(result.ejected, (Strings{"disk2", "disk9"}));
    ASSERT_EQ(result.failed.size(), 2u);
    EXPECT_EQ(result.failed[0],
              (DiskDiscoveryEngine::EjectFailure{
                  "disk3", DiskOperationError(DiskOperationError::EjectFailed{"disk3", "Disk disk3 is busy"})
                               .localizedDescription()}));
    EXPECT_EQ(result.failed[1].id, "disk8");
    // The launch failure that a direct eject lets through is collected here as a reason. Its
    // wording comes from the system, so the test asks merely that it is not empty.
    EXPECT_FALSE(result.failed[1].reason.empty());
    EXPECT_EQ(f.tool->runs, (Strings{"eject disk2", "eject disk3", "eject disk8", "eject disk9"}));
}

}  // namespace
