#include <gtest/gtest.h>

#include "HostPlatform/DiskUtility/DiskUtilityDocuments.hpp"
#include "SampleLinuxMachine.hpp"
#include "Support/TempDir.hpp"

namespace {

using testsupport::readFile;

using sample::kLinuxFixtures;
using sample::LaptopCatalog;

std::string infoText(const LaptopCatalog& laptop, const std::string& target) {
    const auto match = laptop.catalog.find(target, laptop.aliases);
    if (!match) return "not found";
    return host::formatXmlPropertyList(host::diskInfoDocument(*match->disk, *match->volume));
}

TEST(DiskUtilityDocuments, ListAndInfoOfTheLaptopMatchTheRecordedDocuments) {
    const LaptopCatalog laptop;
    EXPECT_EQ(host::formatXmlPropertyList(host::diskListDocument(laptop.catalog)),
              readFile(kLinuxFixtures / "laptop-list.plist"));
    EXPECT_EQ(infoText(laptop, "disk1s2"), readFile(kLinuxFixtures / "laptop-info-disk1s2.plist"));
    EXPECT_EQ(infoText(laptop, "disk2"), readFile(kLinuxFixtures / "laptop-info-disk2.plist"));
}

TEST(DiskUtilityDocuments, WholeDiskDescriptionHasEveryKeyWithItsType) {
    const LaptopCatalog laptop;
    const auto match = laptop.catalog.find("disk0", laptop.aliases);
    ASSERT_TRUE(match);
    const auto info = host::diskInfoDocument(*match->disk, *match->volume);
    for (const char* key : {"DeviceIdentifier", "ParentWholeDisk", "MountPoint", "Content", "BusProtocol",
                            "IORegistryEntryName", "MediaName", "VolumeName", "VirtualOrPhysical", "SMARTStatus"}) {
        EXPECT_TRUE(info.string(key).has_value()) << key;
    }
    for (const char* key : {"TotalSize", "Size", "FreeSpace", "VolumeFreeSpace"}) {
        EXPECT_TRUE(info.integer(key).has_value()) << key;
    }
    for (const char* key : {"WritableVolume", "Writable", "Internal", "RemovableMedia", "Removable", "Ejectable"}) {
        EXPECT_TRUE(info.boolean(key).has_value()) << key;
    }
    EXPECT_EQ(info.string("MediaName"), "Samsung SSD 980 PRO 500GB (nvme0n1)");
    EXPECT_EQ(info.string("BusProtocol"), "PCI-Express");
    EXPECT_EQ(info.string("SMARTStatus"), "Not Supported");
    EXPECT_EQ(info.find("APFSPhysicalStores"), nullptr);  // its mere presence marks an APFS container
}

TEST(DiskUtilityDocuments, TargetsInEveryForm) {
    const LaptopCatalog laptop;
    const std::pair<const char*, const char*> cases[] = {
        {"disk1s2", "disk1s2"},  {"/dev/rdisk1s2", "disk1s2"}, {"sda2", "disk1s2"}, {"/dev/sda2", "disk1s2"},
        {"/srv/media library/", "disk1s2"}, {"/dev/disk3", "disk3"}, {"/media/ada/d-i amd64", "disk2"},
        {"/srv", "none"}, {"disk9", "none"}, {"dm-0", "none"}, {"-rf", "none"},
    };
    for (const auto& [target, expected] : cases) {
        const auto match = laptop.catalog.find(target, laptop.aliases);
        EXPECT_EQ(match ? match->volume->identifier : "none", expected) << target;
    }
}

// A disk removed during the session keeps its alias for its kernel messages but is no row of the listing.
TEST(DiskUtilityDocuments, AliasTableNamesTheNodesOfPresentDisksOnly) {
    LaptopCatalog laptop;
    laptop.aliases.disks.push_back({"disk4", "sdb", "8:16", false, {}, {}, {}});
    const auto text = host::aliasTableText(laptop.catalog, laptop.aliases);
    EXPECT_NE(text.find("disk0       /dev/nvme0n1      Samsung SSD 980 PRO 500GB"), std::string::npos) << text;
    EXPECT_NE(text.find("disk1s2     /dev/sda2         Linux Filesystem, Linux ext4 \"media\""), std::string::npos)
        << text;
    EXPECT_EQ(text.find("disk4"), std::string::npos) << text;
    EXPECT_EQ(text.find("/dev/sdb"), std::string::npos) << text;
    EXPECT_EQ(laptop.aliases.aliasOf("sdb"), "disk4");
}

}  // namespace
