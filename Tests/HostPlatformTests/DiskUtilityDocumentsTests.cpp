/*
 * Checks the property lists and the text table built from a sample laptop's disk catalog. Each
 * test makes a LaptopCatalog of its own, whose catalog holds the disks and whose alias table maps
 * names such as disk1 to kernel names such as sda. A target is first looked up in the catalog with
 * those aliases, and the matched disk and volume then go to the document builder. Two tests change
 * the catalog or the aliases before building, so that the output can be compared with a state the
 * sample does not have.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "HostPlatform/DiskUtility/DiskUtilityDocuments.hpp"
#include "SampleLinuxMachine.hpp"
#include "Support/TempDir.hpp"

namespace {

using testsupport::readFile;

using sample::kLinuxFixtures;
using sample::LaptopCatalog;

// A target without a match gives a plain text instead of a null dereference, so a comparison with
// a recorded document fails and shows why.
std::string infoText(const LaptopCatalog& laptop, const std::string& target) {
    const auto match = laptop.catalog.find(target, laptop.aliases);
    if (!match) return "not found";
    return host::formatXmlPropertyList(host::diskInfoDocument(*match->disk, *match->volume));
}

TEST(DiskUtilityDocuments, ListAndInfoOfTheLaptopMatchTheRecordedDocuments) {
    const LaptopCatalog laptop;
    // The whole serialized text is compared, so a change in key order, indentation or a value
    // means the recorded file has to change with it.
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
    // The keys are grouped by the accessor that has to give a value for them: strings here, then
    // integers, then booleans. A new key belongs in the loop of its type.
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
    // The second name is the alias of the volume that must be matched, and "none" means no match.
    // A mount point matches with a trailing slash, but its parent folder /srv does not match the
    // volume mounted below it.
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
    // Only the alias table gets the extra disk; the catalog is left as it was. The text must
    // therefore take its rows from the catalog, while aliasOf still answers for sdb.
    laptop.aliases.disks.push_back({"disk4", "sdb", "8:16", false, {}, {}, {}});
    const auto text = host::aliasTableText(laptop.catalog, laptop.aliases);
    EXPECT_NE(text.find("disk0       /dev/nvme0n1      Samsung SSD 980 PRO 500GB"), std::string::npos) << text;
    EXPECT_NE(text.find("disk1s2     /dev/sda2         Linux Filesystem, Linux ext4 \"media\""), std::string::npos)
        << text;
    EXPECT_EQ(text.find("disk4"), std::string::npos) << text;
    EXPECT_EQ(text.find("/dev/sdb"), std::string::npos) << text;
    EXPECT_EQ(laptop.aliases.aliasOf("sdb"), "disk4");
}

// Whatever a probe did not see is said so, in the listing, its property list and each one's information alike: a
// disk not yet probed or
// unreadable shows nothing of its content; one partly probed shows what was seen, and each partition the probe did
// not reach is not yet probed.
TEST(DiskUtilityDocuments, ContentAProbeDidNotSeeIsSaidSoInTextAndPropertyList) {
    // A null partitionLine means the partition's row in the text is not checked for that case. Its
    // property list entry and its information are checked in all cases.
    const struct {
        host::DiskContentState disk;
        host::DiskContentState partition;
        const char* diskLine;
        const char* partitionLine;
    } cases[] = {
        {host::DiskContentState::partlyProbed, host::DiskContentState::notYetProbed, ", partly probed",
         "Linux Filesystem, not yet probed"},
        {host::DiskContentState::partlyProbed, host::DiskContentState::known, ", partly probed",
         "Linux Filesystem, Linux ext4 \"media\""},
        {host::DiskContentState::notYetProbed, host::DiskContentState::known, ", not yet probed", nullptr},
        {host::DiskContentState::unreadable, host::DiskContentState::known, ", unreadable", nullptr},
    };
    for (const auto& c : cases) {
        LaptopCatalog laptop;
        // The lookup hands out a pointer to const, and the cast lets the case edit the catalog
        // that the builders read below. This is defined only while laptop itself is not declared
        // const.
        auto& disk = const_cast<host::CatalogDisk&>(*laptop.find("disk1").disk);
        disk.contentState = c.disk;
        auto& partition = disk.partitions.at(1);
        ASSERT_EQ(partition.identifier, "disk1s2");
        partition.contentState = c.partition;
        // A partition that is not known must not keep the sample's ext4 type and "media" label, or
        // the case would describe a state that contradicts itself.
        if (c.partition != host::DiskContentState::known) {
            partition.fileSystemType.clear();
            partition.label.clear();
        }
        const auto text = host::aliasTableText(laptop.catalog, laptop.aliases);
        const auto lineOf = [&](const std::string& alias) {
            // The newline before and the space after the alias make it match a whole first column:
            // "disk1" does not find the row of disk1s2. The row is then cut from just after that
            // newline up to the next one.
            const auto at = text.find("\n" + alias + " ");
            return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
        };
        EXPECT_NE(lineOf("disk1").find(c.diskLine), std::string::npos) << lineOf("disk1");
        if (c.partitionLine != nullptr) {
            EXPECT_NE(lineOf("disk1s2").find(c.partitionLine), std::string::npos) << lineOf("disk1s2");
        }

        const auto document = host::diskListDocument(laptop.catalog);
        const auto& entries = *document.entries.at("AllDisksAndPartitions").array();
        const auto entry = std::find_if(entries.begin(), entries.end(), [](const host::PlistValue& value) {
            return value.dict()->entries.at("DeviceIdentifier") == host::PlistValue("disk1");
        });
        ASSERT_NE(entry, entries.end());
        // Adding 2 skips the leading comma and space, so ", partly probed" in the text is "partly
        // probed" in the property list.
        EXPECT_EQ(entry->dict()->entries.at("ContentState"), host::PlistValue(std::string(c.diskLine + 2)));
        const auto& partitionEntry = entry->dict()->entries.at("Partitions").array()->at(1).dict()->entries;
        // A known state is told by leaving the key out, not by a value of its own.
        if (c.partition == host::DiskContentState::known) {
            EXPECT_FALSE(partitionEntry.contains("ContentState"));
        } else {
            EXPECT_EQ(partitionEntry.at("ContentState"), host::PlistValue(std::string("not yet probed")));
        }

        // A target that is not found gives an empty dictionary, so the expectation on disk1 fails
        // instead of dereferencing nothing.
        const auto info = [&](const std::string& target) {
            const auto match = laptop.catalog.find(target, laptop.aliases);
            return match ? host::diskInfoDocument(*match->disk, *match->volume) : host::PlistDictionary{};
        };
        EXPECT_EQ(info("disk1").string("ContentState"), std::string(c.diskLine + 2));
        EXPECT_EQ(info("disk1s2").string("ContentState"),
                  c.partition == host::DiskContentState::known ? std::nullopt
                                                               : std::optional<std::string>("not yet probed"));
    }
}

}  // namespace
