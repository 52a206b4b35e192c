/*
 * Scans simulated machines and compares what disk discovery reports as plain text. Each test first
 * calls onMachine, which points an environment variable at one machine's folder, and then has a
 * DiskDiscoveryEngine scan, eject or unmount. describe flattens the scanned disks into one line
 * per disk, followed by its volumes, so order, nesting and field values are checked in a single
 * comparison. The environment override belongs to the fixture object and so lasts for one test.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "FerrowCore/Engine/DiskDiscoveryEngine.hpp"
#include "FerrowCore/Models/DiskOperationError.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/BundleProgram.hpp"  // machineFolder
#include "Support/ScopedEnv.hpp"

namespace {

using ferrow::DiskDiscoveryEngine;
using ferrow::PhysicalDiskInfo;
using Lines = std::vector<std::string>;

// Joins the names whose flag is set, in the order given: internal set, removable clear and boot
// set give "internal boot". With nothing set the result is "-", so the column stays visible in the
// expected text.
std::string flags(std::initializer_list<std::pair<bool, const char*>> named) {
    std::string text;
    for (const auto& [set, name] : named) {
        // The space goes in only once the text holds a name, so no line starts with a blank. The
        // std::string is needed because two character pointers cannot be added.
        if (set) text += (text.empty() ? "" : " ") + std::string(name);
    }
    return text.empty() ? "-" : text;
}

// One line per disk and per volume, with every field a screen shows. The file-system family is
// left to the vocabulary's own tests; the raw text is what discovery decides.
Lines describe(const std::vector<PhysicalDiskInfo>& disks) {
    Lines lines;
    for (const auto& d : disks) {
        // Title and model are both printed because they can differ: disk3 of the first machine has
        // the title "ASMT 2115" and the model "ASMT 2115 Media".
        lines.push_back(fmt::format("{} | {} | {} | {} | {} | {} | {} | {}", d.id, d.displayTitle(), d.deviceModel,
                                    rawValue(d.busProtocol), d.sizeBytes, d.partitionScheme, d.smartStatusText,
                                    flags({{d.isInternal, "internal"},
                                           {d.isRemovable, "removable"},
                                           {d.isEjectable, "ejectable"},
                                           {d.isDiskImage, "image"},
                                           {d.isVirtualAPFSContainer, "container"},
                                           {d.containsBootVolume, "boot"}})));
        for (const auto& v : d.volumes) {
            // A volume carries its own bus, model and flags, so they are printed even where they
            // match the disk's. Its wholeDiskID is printed too, which exposes a volume listed
            // under the wrong disk. An absent mount point or UUID becomes "-".
            lines.push_back(fmt::format("  {} of {} | {} | {} | {} | {}/{} | {} | {} | {} | {}", v.id, v.wholeDiskID,
                                        v.name, v.fileSystemRaw, v.mountPoint.value_or("-"), v.freeBytes, v.totalBytes,
                                        rawValue(v.busProtocol), v.uuid.value_or("-"), v.deviceModel,
                                        flags({{v.isMounted, "mounted"},
                                               {v.isReadOnly, "read-only"},
                                               {v.isInternal, "internal"},
                                               {v.isRemovable, "removable"},
                                               {v.isEjectable, "ejectable"},
                                               {v.isDiskImage, "image"},
                                               {v.isBootVolume, "boot"}})));
        }
    }
    return lines;
}

class DiskDiscoveryOnSimulatedMachines : public ::testing::Test {
protected:
    // Call this before scanning, or the engine works without the simulated machine. A second call
    // in the same test destroys the earlier override before the new one is built.
    void onMachine(const std::string& name) {
        fixture_.emplace(std::string(host::kHostFixtureVariable), testsupport::machineFolder(name).string());
    }

private:
    // Empty until onMachine runs. It is a member because a local override would already be gone
    // when onMachine returns, before the test scans.
    std::optional<testsupport::ScopedEnv> fixture_;
};

// disk3 leads although its number is the highest, being the only disk here without the internal
// flag; disk0, disk1 and disk2 follow by number. disk0 is marked boot although its one listed
// volume is not.
TEST_F(DiskDiscoveryOnSimulatedMachines, ExternalDiskFirstThenInternalDisksWithTheirVolumes) {
    onMachine("mac-mini-usb-ssd-failing-hdd");
    const auto disks = DiskDiscoveryEngine().scanAllDisks();
    // The three volumes of disk2 show the same free and total bytes because APFS volumes share
    // their container's space; the total, 499898105856, is also the size of disk2. The unmounted
    // disk0s2 reports 0 free bytes and no UUID.
    EXPECT_EQ(
        describe(disks),
        (Lines{
            "disk3 | ASMT 2115 | ASMT 2115 Media | USB | 1000204886016 | GUID_partition_scheme | Not Supported "
            "| ejectable",
            "  disk3s2 of disk3 | SSD BACKUP | ExFAT | /Volumes/SSD BACKUP | 412316860416/999993819136 | USB | "
            "4682E396-0268-41BF-9F8E-1213F5ECCABC | Untitled | mounted ejectable",
            "disk0 | Samsung SSD 860 EVO 500GB | Samsung SSD 860 EVO 500GB Media | SATA | 500107862016 | "
            "GUID_partition_scheme | Verified | internal boot",
            "  disk0s2 of disk0 | Container | Apple_APFS | - | 0/499898105856 | SATA | - | Container | read-only "
            "internal",
            "disk1 | APPLE HDD HTS541010A9E662 | APPLE HDD HTS541010A9E662 Media | SATA | 1000204886016 | "
            "GUID_partition_scheme | Verified | internal",
            "  disk1s2 of disk1 | Archive | Mac OS Extended (Journaled) | /Volumes/Archive | "
            "214431768576/999860912128 | SATA | 8C4116B9-29D5-49FF-9E34-C90A90D22A0B | Archive | mounted "
            "internal",
            "disk2 | AppleAPFSMedia | AppleAPFSMedia | SATA | 499898105856 | EF57347C-0000-11AA-AA11-00306543ECAC "
            "| Verified | internal container boot",
            "  disk2s1 of disk2 | Macintosh HD - Data | APFS | /System/Volumes/Data | 331214852096/499898105856 | "
            "SATA | 763B8255-B56F-4C8E-9233-F3C4C00E6FAA | Macintosh HD - Data | mounted internal boot",
            "  disk2s4 of disk2 | VM | APFS | /private/var/vm | 331214852096/499898105856 | SATA | "
            "62CB2976-3D14-4FC2-9723-849EC64DCCA3 | VM | mounted internal",
            "  disk2s5 of disk2 | Macintosh HD | APFS | / | 331214852096/499898105856 | SATA | "
            "3503C91C-1C52-4E20-8B98-1E7DB4F722A1 | Macintosh HD | mounted read-only internal boot",
        }));
    // The text lines hold only the raw file-system name, so the family is checked here for two
    // volumes. The positions follow the order above: disks[0] is disk3, and disks[3].volumes[2] is
    // disk2s5.
    EXPECT_EQ(disks[0].volumes[0].fileSystem, ferrow::DiskFileSystemKind::exFAT);
    EXPECT_EQ(disks[3].volumes[2].fileSystem, ferrow::DiskFileSystemKind::apfs);

    // A whole scan has to survive the trip through JSON, including volumes that lack a mount point
    // or UUID.
    EXPECT_EQ(host::decodeJson<std::vector<PhysicalDiskInfo>>(host::encodeJson(disks, host::JsonStyle::pretty)), disks);
}

TEST_F(DiskDiscoveryOnSimulatedMachines, AppleSiliconContainersAndAnAttachedDiskImage) {
    onMachine("macbook-air-disk-image");
    const auto disks = DiskDiscoveryEngine().scanAllDisks();
    const auto lines = describe(disks);
    // This must stop the test: the next statement reads up to begin() + 2, which would run past
    // the end of a shorter list.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 2),
              (Lines{
                  "disk4 | Apple UDIF read-only Media | Apple UDIF read-only Media | Disk Image | 4194304 | "
                  "GUID_partition_scheme | Not Supported | removable ejectable image",
                  "  disk4s1 of disk4 | Drevon Tools | Mac OS Extended | /Volumes/Drevon Tools | 1875968/4156928 | "
                  "Disk Image | B932BB12-0C62-4018-A402-D351B4C9A367 | disk image | mounted read-only removable "
                  "ejectable image",
              }));

    // The image is not internal, so it leads; the internal disks follow by number. Unmounted helper
    // volumes and partitions are left out, mounted ones kept.
    std::vector<std::pair<std::string, Lines>> layout;
    // Only identifiers are kept, so this part checks order and filtering alone. A disk without
    // listed volumes still gets its place, as disk2 does with an empty list.
    for (const auto& disk : disks) {
        Lines volumes;
        for (const auto& volume : disk.volumes) volumes.push_back(volume.id);
        layout.emplace_back(disk.id, volumes);
    }
    EXPECT_EQ(layout, (std::vector<std::pair<std::string, Lines>>{
                          {"disk4", {"disk4s1"}},
                          {"disk0", {"disk0s2"}},
                          {"disk1", {"disk1s1", "disk1s2", "disk1s3"}},
                          {"disk2", {}},
                          {"disk3", {"disk3s1", "disk3s2", "disk3s4", "disk3s5", "disk3s6"}},
                      }));
    // The positions follow the layout above: 0 is disk4, 1 is disk0, 2 is disk1 and 4 is disk3. An
    // attached image does not count as external hardware, even though it is not internal.
    EXPECT_FALSE(disks[0].isExternalPhysical());
    EXPECT_TRUE(disks[1].containsBootVolume);  // disk0 always holds the system
    EXPECT_TRUE(disks[2].isVirtualAPFSContainer);
    EXPECT_EQ(disks[2].busProtocol, ferrow::DiskBusProtocol::appleFabric);
    // disk3 counts as holding the boot volume even though its first volume, disk3s1, is reported
    // as unmounted.
    EXPECT_TRUE(disks[4].containsBootVolume);
    EXPECT_FALSE(disks[4].volumes[0].isMounted);  // the sealed system volume: mounted only as a snapshot
}

TEST_F(DiskDiscoveryOnSimulatedMachines, EjectAndUnmountThroughTheDiskUtility) {
    onMachine("mac-mini-usb-ssd-failing-hdd");
    const DiskDiscoveryEngine engine;
    // The raw device path goes in and the plain identifier comes out: "/dev/rdisk3" is answered as
    // disk3.
    EXPECT_EQ(engine.eject("/dev/rdisk3"), "Disk disk3 ejected");
    try {
        engine.unmount("/dev/disk1", true);
        // Reached only when unmount returns normally. Without it, a missing exception would let
        // the test pass unnoticed.
        ADD_FAILURE() << "unmounted a disk in use";
    } catch (const ferrow::DiskOperationError& error) {
        // A refused unmount is also reported as EjectFailed. Comparing the whole case pins the
        // identifier, now without "/dev/", and the two-line reason naming the process that blocked
        // it.
        EXPECT_EQ(error.errorCase(),
                  ferrow::DiskOperationError::Case(ferrow::DiskOperationError::EjectFailed{
                      "disk1",
                      "Unmount of disk1 failed: at least one volume could not be unmounted\nUnmount was dissented by "
                      "PID 412 (/System/Library/CoreServices/backupd.bundle/Contents/Resources/backupd)"}));
    }
}

}  // namespace
