/*
 * Feeds FastDiskDiscoveryService hand-made or recorded machines and checks the disk and volume
 * records it returns. In the hand-made case a scripted disk list names the disks and partitions, a
 * session factory supplies their descriptions, and a volume source supplies capacities, so a test
 * can leave out one source and see which other one fills the gap. Some tests run a whole scan for
 * ordering, skipped disks and fallback. Others call the static builders directly to pin down
 * names, sizes and markers for one record. The last two tests build the service without arguments
 * and choose the machine through an environment variable, which has to be set before the scan.
 */
#include <gtest/gtest.h>

#include <map>

#include "FerrowCore/Engine/DiskDiscoveryEngine.hpp"
#include "FerrowCoreTests/RecordingDiskUtility.hpp"
#include "PelorinCore/Engine/FastDiskDiscoveryService.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/DescribedDisks.hpp"
#include "Support/ScopedEnv.hpp"

namespace {

using ferrow::DiskBusProtocol;
using ferrow::DiskFileSystemKind;
using ferrow::PhysicalDiskInfo;
using ferrowtest::plistDict;
using pelorin::FastDiskDiscoveryService;
using testsupport::DescribedDisks;
namespace key = host::DiskDescriptionKey;

// Keeps the scan order, so comparing the result with a list checks the sorting as well as which
// disks are present.
std::vector<std::string> idsOf(const std::vector<PhysicalDiskInfo>& disks) {
    std::vector<std::string> ids;
    for (const auto& disk : disks) ids.push_back(disk.id);
    return ids;
}

// Looks up mount points by their exact text. A path with a trailing slash finds nothing here, so
// tests that describe "/Volumes/STICK/" but record "/Volumes/STICK" also prove that the slash is
// removed before the lookup.
class RecordedVolumes final : public host::VolumeInfoSource {
public:
    std::map<std::string, host::VolumeInfo> byMountPoint;
    std::optional<host::VolumeInfo> volumeOf(const std::filesystem::path& path) override {
        const auto it = byMountPoint.find(path.string());
        return it == byMountPoint.end() ? std::nullopt : std::optional(it->second);
    }
};

// The size of 1,000,000 differs on purpose from the 777 that HandMadeMachine::list gives each
// disk, so a test can tell which of the two sources a size came from.
host::DiskDescription wholeDisk(const std::string& protocol, bool internal, const std::string& mediaName = "Disk") {
    return {{key::mediaWhole, true},
            {key::deviceProtocol, protocol},
            {key::deviceInternal, internal},
            {key::mediaName, mediaName},
            {key::mediaSize, std::int64_t{1'000'000}},
            {key::mediaContent, "GUID_partition_scheme"}};
}

// Carries no name, bus or UUID. The media size of 500 is there for when the volume source has no
// record of the mount point.
host::DiskDescription mountedVolume(const std::string& mountPoint) {
    return {{key::volumePath, mountPoint}, {key::volumeKind, "apfs"}, {key::mediaSize, std::int64_t{500}}};
}

// A machine of hand-made descriptions behind a disk list that names every whole disk and, for
// each, the partitions given.
struct HandMadeMachine {
    // Shared with the service under test, so a test can read the recorded runs after the scan has
    // finished.
    std::shared_ptr<ferrowtest::RecordingDiskUtility> diskUtility =
        std::make_shared<ferrowtest::RecordingDiskUtility>();
    std::map<std::string, host::DiskDescription> descriptions;
    std::shared_ptr<RecordedVolumes> volumes = std::make_shared<RecordedVolumes>();
    // When false, the session factory in scan() returns null, which stands for a system where no
    // Disk Arbitration session can be had.
    bool arbitration = true;

    // Scripts the answer to "list -plist" in two parts: AllDisksAndPartitions with the nested
    // partitions, and WholeDisks with the bare ids. Both keep the order given, so a test can pass
    // the disks unsorted.
    void list(const std::vector<std::pair<std::string, std::vector<std::string>>>& disks) {
        host::PlistArray entries;
        host::PlistArray wholeDisks;
        for (const auto& [id, partitions] : disks) {
            host::PlistArray members;
            for (const auto& partition : partitions) {
                members.push_back(plistDict({{"DeviceIdentifier", partition}, {"Content", "Apple_APFS"}}));
            }
            entries.push_back(plistDict({{"DeviceIdentifier", id}, {"Partitions", members}, {"Size", 777}}));
            wholeDisks.push_back(id);
        }
        diskUtility->answer("list -plist", plistDict({{"AllDisksAndPartitions", entries}, {"WholeDisks", wholeDisks}}));
    }

    // Builds a new service for each call. The factory reads the flag and the descriptions through
    // this when it is invoked, so changes made between two scans of the same machine take effect.
    std::vector<PhysicalDiskInfo> scan() {
        auto sessions = [this]() -> std::unique_ptr<host::DiskArbitration> {
            if (!arbitration) return nullptr;
            return std::make_unique<DescribedDisks>(descriptions);
        };
        return FastDiskDiscoveryService(diskUtility, sessions, volumes).scanAllDisks();
    }
};

TEST(FastDiskDiscovery, OrdersExternalThenOtherDisksThenImages) {
    HandMadeMachine machine;
    // The ids are given out of order, so the expected result cannot come from simply keeping the
    // list order.
    machine.list(
        {{"disk0", {"disk0s1"}}, {"disk10", {}}, {"disk4", {}}, {"disk7", {"disk7s1"}}, {"disk8", {}}, {"disk2", {}}});
    // Only disk0s1 and disk7s1 are mounted, each at a boot mount point. That gives one internal
    // and one external boot disk, and the external one must not move in with the internal disks.
    machine.descriptions = {
        {"disk0", wholeDisk("Apple Fabric", true)},
        {"disk0s1", mountedVolume("/")},
        {"disk10", wholeDisk("USB", false)},
        {"disk4", wholeDisk("Thunderbolt", false)},
        {"disk7", wholeDisk("USB", false)},
        {"disk7s1", mountedVolume("/System/Volumes/Data")},
        {"disk8", wholeDisk("Virtual Interface", false)},
        {"disk2", wholeDisk("SATA", true)},
    };
    const auto disks = machine.scan();
    // External disks by natural order; the external disk that boots goes among the others, before
    // the internal ones because it is not internal; the image comes last.
    EXPECT_EQ(idsOf(disks), (std::vector<std::string>{"disk4", "disk10", "disk7", "disk0", "disk2", "disk8"}));
    // disk7 counts as a boot disk through its partition mounted at /System/Volumes/Data.
    EXPECT_TRUE(disks[2].containsBootVolume);
    EXPECT_TRUE(disks[3].containsBootVolume);  // disk0 always
    EXPECT_TRUE(disks[5].isDiskImage);
    EXPECT_EQ(disks[5].busProtocol, DiskBusProtocol::diskImage);
    EXPECT_EQ(machine.diskUtility->runs, (std::vector<std::string>{"list -plist"}));  // one run per refresh
}

TEST(FastDiskDiscovery, WholeDiskVolumesSizesAndSkippedDisks) {
    HandMadeMachine machine;
    machine.list({{"disk5", {}}, {"disk6", {"disk6s1", "disk6s2"}}, {"disk9", {}}});
    auto bare = wholeDisk("USB", false);
    // Without a size in the description, the service has to fall back to the 777 of the list
    // entry.
    bare.erase(key::mediaSize);
    bare[key::volumePath] = "/Volumes/STICK/";
    bare[key::volumeKind] = "msdos";
    machine.descriptions = {
        {"disk5", bare}, {"disk6", wholeDisk("USB", false)}, {"disk6s2", mountedVolume("/Volumes/B")}};
    // The capacity and free space appear nowhere else in this machine, so the totals expected
    // below can only come from this record.
    machine.volumes->byMountPoint["/Volumes/STICK"] = {"/Volumes/STICK", 8'000'000'000, 6'000'000'000, 0, true, false,
                                                       "msdos", ""};

    const auto disks = machine.scan();
    // An assertion rather than an expectation, because the lines below index both disks.
    ASSERT_EQ(idsOf(disks), (std::vector<std::string>{"disk5", "disk6"}));  // disk9 has no description
    const auto& stick = disks[0];
    EXPECT_EQ(stick.sizeBytes, 777);  // from the list entry
    ASSERT_EQ(stick.volumes.size(), 1u);
    // disk5 has no partitions but carries a mount point itself, so the disk becomes its own volume
    // and both ids are the same.
    EXPECT_EQ(stick.volumes[0].id, "disk5");
    EXPECT_EQ(stick.volumes[0].wholeDiskID, "disk5");
    EXPECT_EQ(stick.volumes[0].mountPoint, "/Volumes/STICK");
    // The kind "msdos" maps to fat32.
    EXPECT_EQ(stick.volumes[0].fileSystem, DiskFileSystemKind::fat32);
    EXPECT_EQ(stick.volumes[0].totalBytes, 8'000'000'000);
    EXPECT_EQ(stick.volumes[0].freeBytes, 6'000'000'000);
    EXPECT_TRUE(stick.volumes[0].isReadOnly);
    ASSERT_EQ(disks[1].volumes.size(), 1u);  // disk6s1 has no description
    EXPECT_EQ(disks[1].volumes[0].id, "disk6s2");
    EXPECT_EQ(disks[1].volumes[0].wholeDiskID, "disk6");
}

TEST(FastDiskDiscovery, WithoutDiskArbitrationTheSlowerDiscoveryAnswers) {
    HandMadeMachine machine;
    machine.list({{"disk4", {}}});
    // The slower discovery asks for the details of each disk with a separate command, so this
    // answer has to be scripted as well. No descriptions are set, since no session exists to read
    // them.
    machine.diskUtility->answer("info -plist disk4", plistDict({{"DeviceIdentifier", "disk4"},
                                                                {"WholeDisk", true},
                                                                {"BusProtocol", "USB"},
                                                                {"Internal", false},
                                                                {"MediaName", "Stick"},
                                                                {"Size", 1000}}));
    machine.arbitration = false;
    const auto disks = machine.scan();
    // Comparing with the engine's own result ties the fallback to whatever that engine reports.
    // The id check after it keeps the test from passing on two empty lists.
    EXPECT_EQ(disks, ferrow::DiskDiscoveryEngine(machine.diskUtility).scanAllDisks());
    EXPECT_EQ(idsOf(disks), (std::vector<std::string>{"disk4"}));
}

TEST(FastDiskDiscovery, NothingWithoutAWorkingDiskList) {
    HandMadeMachine machine;
    machine.list({{"disk4", {}}});
    // The disk is fully described, so an empty result can only be due to the disk list.
    machine.descriptions = {{"disk4", wholeDisk("USB", false)}};
    machine.diskUtility->available = false;
    EXPECT_TRUE(machine.scan().empty());
    // An unavailable tool must not even be started.
    EXPECT_TRUE(machine.diskUtility->runs.empty());

    machine.diskUtility->available = true;
    // Two further ways for the list to fail: an exit status of 1 with an error message, then a
    // status of 0 with output that does not parse. Each gives an empty result instead of an
    // exception.
    machine.diskUtility->answer("list -plist", 1, "", "diskutil: failed");
    EXPECT_TRUE(machine.scan().empty());
    machine.diskUtility->answer("list -plist", 0, "not a property list");
    EXPECT_TRUE(machine.scan().empty());
}

TEST(FastDiskDiscovery, DiskNamesAndMarkers) {
    struct Case {
        const char* vendor;
        const char* model;
        const char* mediaName;
        const char* expectedName;
        const char* expectedModel;
    };
    // In order: the vendor is not repeated when the model already starts with it in another letter
    // case; otherwise vendor and model are joined; without a vendor the media name beats the
    // model; blank text counts as missing, and the trimmed media name then also serves as the
    // model; a vendor alone is no name, so the id is used; a model alone is enough.
    const Case cases[] = {
        {"Acme", "ACME SSD 1", "", "ACME SSD 1", "ACME SSD 1"},
        {"Acme", "Rapid 2", "Media", "Acme Rapid 2", "Rapid 2"},
        {"", "Rapid 2", "Acme Media", "Acme Media", "Rapid 2"},
        {" ", "", " Acme Media ", "Acme Media", "Acme Media"},
        {"Acme", "", "", "disk5", ""},
        {"", "Rapid 2", "", "Rapid 2", "Rapid 2"},
    };
    for (const auto& c : cases) {
        const host::DiskDescription desc{
            {key::deviceVendor, c.vendor}, {key::deviceModel, c.model}, {key::mediaName, c.mediaName}};
        const auto disk = FastDiskDiscoveryService::buildPhysicalDiskInfo("disk5", desc, nullptr, {});
        EXPECT_EQ(disk.mediaName, c.expectedName) << c.vendor << "|" << c.model << "|" << c.mediaName;
        EXPECT_EQ(disk.deviceModel, c.expectedModel) << c.vendor << "|" << c.model << "|" << c.mediaName;
        // With neither a media size nor a list entry the size is 0.
        EXPECT_EQ(disk.sizeBytes, 0);
    }

    // The media name alone marks this as an APFS container. The internal PCI-Express bus is
    // reported as Apple Fabric, and the negative size is raised to 0.
    const host::DiskDescription container{{key::mediaName, "AppleAPFSMedia"},
                                          {key::deviceProtocol, "PCI-Express"},
                                          {key::deviceInternal, true},
                                          {key::mediaSize, std::int64_t{-4}}};
    const auto apfs = FastDiskDiscoveryService::buildPhysicalDiskInfo("disk3", container, nullptr, {});
    EXPECT_TRUE(apfs.isVirtualAPFSContainer);
    EXPECT_EQ(apfs.busProtocol, DiskBusProtocol::appleFabric);
    EXPECT_EQ(apfs.sizeBytes, 0);
    // The description passed with this entry is empty, so the container marker and the partition
    // scheme must both be taken from the list entry.
    const auto stores = plistDict({{"APFSPhysicalStores", host::PlistArray{}}, {"Content", "Apple_APFS_Container"}});
    const auto fromList = FastDiskDiscoveryService::buildPhysicalDiskInfo("disk3", {}, &stores, {});
    EXPECT_TRUE(fromList.isVirtualAPFSContainer);
    EXPECT_EQ(fromList.partitionScheme, "Apple_APFS_Container");
    EXPECT_EQ(fromList.busProtocol, DiskBusProtocol::diskImage);  // virtual, with no bus it knows

    // Both markers are present here. The disk image model wins, so an attached image is not
    // mistaken for a container.
    const host::DiskDescription image{{key::deviceModel, "Disk Image"}, {key::mediaName, "AppleAPFSMedia"}};
    const auto attached = FastDiskDiscoveryService::buildPhysicalDiskInfo("disk8", image, nullptr, {});
    EXPECT_TRUE(attached.isDiskImage);
    EXPECT_FALSE(attached.isVirtualAPFSContainer);
}

TEST(FastDiskDiscovery, VolumeRecords) {
    RecordedVolumes volumes;
    // A capacity of zero and a negative free count, neither of which may reach the result as it
    // stands.
    volumes.byMountPoint["/Volumes/USB"] = {"/Volumes/USB", 0, -5, 0, false, false, "exfat", ""};
    // Several values disagree or have an odd form: the volume type must win over the NTFS
    // partition content, the integer 1 counts as true for removable, and the text "yes" does not
    // count as true for internal.
    const host::DiskDescription usb{
        {key::volumePath, "/Volumes/USB/"},     {key::volumeType, " ExFAT "},
        {key::mediaContent, "Windows_NTFS"},    {key::mediaWritable, false},
        {key::mediaSize, std::int64_t{64'000}}, {key::volumeUUID, "0e1d2c3b-4a59-4687-9a8b-7c6d5e4f3a2b"},
        {key::deviceProtocol, "USB"},           {key::mediaName, "Stick"},
        {key::mediaRemovable, std::int64_t{1}}, {key::deviceInternal, "yes"}};
    const auto volume = FastDiskDiscoveryService::buildVolumeInfo("disk4s1", "disk4", usb, volumes);
    EXPECT_EQ(volume.mountPoint, "/Volumes/USB");
    EXPECT_EQ(volume.fileSystemRaw, "ExFAT");
    EXPECT_EQ(volume.fileSystem, DiskFileSystemKind::exFAT);
    EXPECT_EQ(volume.totalBytes, 64'000);  // the file system reported no capacity
    // The recorded -5 is raised to 0.
    EXPECT_EQ(volume.freeBytes, 0);
    EXPECT_TRUE(volume.isReadOnly);
    EXPECT_TRUE(volume.isRemovable);
    EXPECT_FALSE(volume.isInternal);
    EXPECT_EQ(volume.uuid, "0E1D2C3B-4A59-4687-9A8B-7C6D5E4F3A2B");
    // No volume name is given, so the media name is used.
    EXPECT_EQ(volume.name, "Stick");
    EXPECT_EQ(volume.busProtocol, DiskBusProtocol::usb);
    EXPECT_FALSE(volume.isBootVolume);

    // An empty path means not mounted, the partition content stands in for the missing file system
    // type, and text that is no UUID is dropped rather than passed on. With no name of any kind
    // left, the volume is called by its id.
    const host::DiskDescription unmounted{
        {key::volumePath, ""}, {key::mediaContent, " Apple_APFS "}, {key::volumeUUID, "not a uuid"}};
    const auto bare = FastDiskDiscoveryService::buildVolumeInfo("disk4s2", "disk4", unmounted, volumes);
    EXPECT_EQ(bare.mountPoint, std::nullopt);
    EXPECT_FALSE(bare.isMounted);
    EXPECT_EQ(bare.fileSystemRaw, "Apple_APFS");
    EXPECT_EQ(bare.uuid, std::nullopt);
    EXPECT_EQ(bare.name, "disk4s2");

    // "/Volumes/Data" ends like the system data volume but must not count as boot, so the whole
    // path matters and not its last part.
    for (const auto& [mountPoint, boot] :
         {std::pair{"/System/Volumes/Data", true}, std::pair{"/Volumes/Data", false}, std::pair{"/", true}}) {
        const auto v =
            FastDiskDiscoveryService::buildVolumeInfo("disk3s1", "disk3", mountedVolume(mountPoint), volumes);
        EXPECT_EQ(v.isBootVolume, boot) << mountPoint;
        // For "/" this also shows that removing a trailing slash leaves the root path intact.
        EXPECT_EQ(v.mountPoint, mountPoint);
    }
}

TEST(FastDiskDiscovery, SimulatedMacsListExternalThenInternalThenImages) {
    struct Case {
        const char* machine;
        std::vector<std::string> order;
    };
    // In the first machine the external disk has the highest number and still comes first, so the
    // order cannot be that of the ids alone.
    const Case cases[] = {
        {"mac-mini-usb-ssd-failing-hdd", {"disk3", "disk0", "disk1", "disk2"}},
        {"macbook-air-disk-image", {"disk0", "disk1", "disk2", "disk3", "disk4"}},
    };
    for (const auto& c : cases) {
        // Has to be in place before the service is created, since that service receives no sources
        // from the test and finds its machine through this variable.
        const testsupport::ScopedEnv simulated("DREVON_HOST_FIXTURE", testsupport::machineFolder(c.machine).string());
        const auto disks = FastDiskDiscoveryService().scanAllDisks();
        EXPECT_EQ(idsOf(disks), c.order) << c.machine;
    }
    const testsupport::ScopedEnv simulated("DREVON_HOST_FIXTURE",
                                           testsupport::machineFolder("macbook-air-disk-image").string());
    // The image sorts last, so back() finds it. The element is copied, because the list it belongs
    // to is gone after this statement.
    const auto image = FastDiskDiscoveryService().scanAllDisks().back();
    EXPECT_TRUE(image.isDiskImage);
    EXPECT_EQ(image.busProtocol, DiskBusProtocol::diskImage);
}

TEST(FastDiskDiscovery, RecordedExternalDiskAndBootContainer) {
    const testsupport::ScopedEnv simulated("DREVON_HOST_FIXTURE",
                                           testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd").string());
    const auto disks = FastDiskDiscoveryService().scanAllDisks();
    // The indexes below go up to 3, so a shorter list has to stop the test here.
    ASSERT_EQ(disks.size(), 4u);
    const auto& usb = disks[0];
    EXPECT_EQ(usb.mediaName, "ASMT 2115");
    EXPECT_EQ(usb.busProtocol, DiskBusProtocol::usb);
    EXPECT_TRUE(usb.isExternalPhysical());
    ASSERT_EQ(usb.volumes.size(), 1u);
    EXPECT_EQ(usb.volumes[0].name, "SSD BACKUP");
    EXPECT_EQ(usb.volumes[0].mountPoint, "/Volumes/SSD BACKUP");
    EXPECT_EQ(usb.volumes[0].fileSystem, DiskFileSystemKind::exFAT);
    EXPECT_EQ(usb.volumes[0].totalBytes, 999'993'819'136);
    EXPECT_EQ(usb.volumes[0].freeBytes, 412'316'860'416);

    // Last in the order disk3, disk0, disk1, disk2, so index 3 is disk2 and index 2 is disk1.
    const auto& container = disks[3];
    EXPECT_EQ(container.id, "disk2");
    EXPECT_TRUE(container.isVirtualAPFSContainer);
    EXPECT_TRUE(container.containsBootVolume);
    EXPECT_FALSE(disks[2].containsBootVolume);  // the failing HDD holds only its archive
}

}  // namespace
