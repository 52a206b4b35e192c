/*
 * Checks how the engine's parsers read disk lists given as property lists. The tests build
 * dictionaries in memory, turn them into bytes with plistBytes and compare the identifiers
 * returned, order included. Input of the wrong shape has to give an empty list, not an exception.
 */
#include <gtest/gtest.h>

#include "FerrowCore/Engine/DiskDiscoveryEngine.hpp"
#include "RecordingDiskUtility.hpp"

namespace {

using ferrow::DiskDiscoveryEngine;
using ferrowtest::plistBytes;
using ferrowtest::plistDict;
using ferrowtest::textBytes;
using Strings = std::vector<std::string>;

host::PlistDictionary entry(const char* id) { return plistDict({{"DeviceIdentifier", id}}); }

// The two sources name different disks, disk0 and disk4 against disk4 and disk7, so the result
// shows which one was read.
TEST(DiskListParsing, WholeDisksComeFromTheirOwnListWhenItHoldsOnlyTexts) {
    const host::PlistArray all = {entry("disk4"), plistDict({{"Content", "GUID_partition_scheme"}}), entry("disk7")};
    const auto both = plistDict({{"WholeDisks", host::PlistArray{"disk0", "disk4"}}, {"AllDisksAndPartitions", all}});
    EXPECT_EQ(DiskDiscoveryEngine::parseWholeDiskIdentifiers(plistBytes(both)), (Strings{"disk0", "disk4"}));

    // One number spoils the whole list; the entries (those with an identifier) stand in.
    const auto mixed =
        plistDict({{"WholeDisks", host::PlistArray{"disk0", std::int64_t{4}}}, {"AllDisksAndPartitions", all}});
    EXPECT_EQ(DiskDiscoveryEngine::parseWholeDiskIdentifiers(plistBytes(mixed)), (Strings{"disk4", "disk7"}));
    // A single text in place of the array is not accepted either, and with no entries to fall back
    // on the result is empty.
    EXPECT_EQ(DiskDiscoveryEngine::parseWholeDiskIdentifiers(plistBytes(plistDict({{"WholeDisks", "disk0"}}))),
              Strings{});
}

TEST(DiskListParsing, DocumentsThatAreNotListsGiveNothing) {
    // In order: no bytes, plain text, XML cut off before its end, an array at the root, and an
    // entry list holding a text. In the last one, a single wrong element discards the valid disk0
    // entry as well.
    const std::vector<std::vector<std::uint8_t>> documents = {
        {},
        textBytes("disk0 disk1"),
        textBytes("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>WholeDisks</key>"),
        plistBytes(host::PlistArray{plistDict({{"WholeDisks", host::PlistArray{"disk0"}}})}),
        plistBytes(plistDict({{"AllDisksAndPartitions", host::PlistArray{entry("disk0"), "disk1"}}})),
    };
    for (const auto& document : documents) {
        EXPECT_EQ(DiskDiscoveryEngine::parseWholeDiskIdentifiers(document), Strings{});
        // Several of these documents do mention disk0, so an empty answer there comes from the
        // document's shape, not from an unknown disk.
        EXPECT_EQ(DiskDiscoveryEngine::parsePartitionIdentifiers(document, "disk0"), Strings{});
    }
}

TEST(DiskListParsing, PartitionsKeepWhatAUserSeesThenTheVolumesOfAContainer) {
    // A null mountPoint leaves the key out, while "" writes an empty one. Both count as unmounted:
    // disk3s4 has the empty text and is still dropped.
    auto partition = [](const char* id, const char* content, const char* mountPoint = nullptr) {
        auto dict = plistDict({{"DeviceIdentifier", id}, {"Content", content}});
        if (mountPoint) dict.entries["MountPoint"] = mountPoint;
        return dict;
    };
    auto volume = [](const char* id, const char* name, const char* mountPoint = nullptr) {
        auto dict = plistDict({{"DeviceIdentifier", id}, {"VolumeName", name}});
        if (mountPoint) dict.entries["MountPoint"] = mountPoint;
        return dict;
    };
    // Partitions are judged by content, ignoring case. EFI, Apple_APFS_ISC and Apple_APFS_Recovery
    // are dropped unless mounted, which is why disk3s2 and disk3s5 stay.
    const host::PlistArray partitions = {
        partition("disk3s1", "EFI"),
        partition("disk3s2", "EFI", "/Volumes/EFI"),
        partition("disk3s3", "Apple_APFS_ISC"),
        partition("disk3s4", "APPLE_APFS_RECOVERY", ""),
        partition("disk3s5", "Apple_APFS_Recovery", "/Volumes/Recovery"),
        partition("disk3s6", "Microsoft Basic Data"),
        plistDict({{"DeviceIdentifier", "disk3s7"}}),  // no content: an ordinary partition
        plistDict({{"Content", "Apple_HFS"}}),         // no identifier: passed over
        partition("disk3s8", "EFI System Partition"),  // not exactly "efi"
    };
    // Volumes are judged by name, again ignoring case: Preboot, Recovery, VM and Update are
    // dropped unless mounted. The whole name has to match, so "Recovery HD" stays, and so does a
    // volume with no name.
    const host::PlistArray volumes = {
        volume("disk3s9", "Preboot"),
        volume("disk3s10", "RECOVERY"),
        volume("disk3s11", "vm"),
        volume("disk3s12", "Update"),
        volume("disk3s13", "Preboot", "/System/Volumes/Preboot"),
        volume("disk3s14", "Data"),
        volume("disk3s15", "Recovery HD"),
        plistDict({{"DeviceIdentifier", "disk3s16"}}),
    };
    const auto list = plistDict(
        {{"AllDisksAndPartitions", host::PlistArray{entry("disk1"), plistDict({{"DeviceIdentifier", "disk3"},
                                                                               {"APFSVolumes", volumes},
                                                                               {"Partitions", partitions}})}}});
    const auto bytes = plistBytes(list);

    // Partitions come first although the dictionary above names APFSVolumes before them.
    EXPECT_EQ(DiskDiscoveryEngine::parsePartitionIdentifiers(bytes, "disk3"),
              (Strings{"disk3s2", "disk3s5", "disk3s6", "disk3s7", "disk3s8", "disk3s13", "disk3s14", "disk3s15",
                       "disk3s16"}));
    // The overload taking an already parsed dictionary must agree with the one taking bytes.
    EXPECT_EQ(DiskDiscoveryEngine::parsePartitionIdentifiers(list, "disk3"),
              DiskDiscoveryEngine::parsePartitionIdentifiers(bytes, "disk3"));
    // disk1 is listed without partitions or volumes, and disk9 is not listed. "disk" is only the
    // start of listed identifiers, and a partial match must not count.
    EXPECT_EQ(DiskDiscoveryEngine::parsePartitionIdentifiers(bytes, "disk1"), Strings{});
    EXPECT_EQ(DiskDiscoveryEngine::parsePartitionIdentifiers(bytes, "disk9"), Strings{});
    EXPECT_EQ(DiskDiscoveryEngine::parsePartitionIdentifiers(bytes, "disk"), Strings{});
}

}  // namespace
