/*
 * Exercises the two builders that turn a property-list dictionary describing a volume or a disk
 * into a model value. Most tests start from a full USB description or a bare one, override a few
 * keys, and compare the fields that should change. Together they fix the fallback order between
 * keys, the handling of values of the wrong type, and the precedence among the markers for images,
 * containers and boot volumes. A finished volume is also passed into the disk builder, since a
 * disk's boot state depends partly on its volumes.
 */
#include <gtest/gtest.h>

#include <limits>

#include "FerrowCore/Engine/DiskDiscoveryEngine.hpp"
#include "RecordingDiskUtility.hpp"

namespace {

using ferrow::DiskBusProtocol;
using ferrow::DiskDiscoveryEngine;
using ferrow::DiskFileSystemKind;
using ferrow::DiskVolumeInfo;
using ferrow::PhysicalDiskInfo;
using ferrowtest::plistDict;

// The dictionary is taken by value, so the shared constants stay untouched and tests cannot affect
// one another. A listed key is replaced if present and added if not.
host::PlistDictionary with(host::PlistDictionary dict,
                           std::initializer_list<std::pair<const std::string, host::PlistValue>> changes) {
    for (const auto& [key, value] : changes) dict.entries[key] = value;
    return dict;
}

// Baseline for the volume tests. The mount point carries a leading blank and a trailing newline on
// purpose, and the media name is empty while the volume name is set, so trimming and name choice
// are both exercised.
const host::PlistDictionary usbVolume = plistDict({
    {"DeviceIdentifier", "disk4s2"},
    {"ParentWholeDisk", "disk4"},
    {"MountPoint", " /Volumes/T7 BACKUP\n"},
    {"FilesystemName", "ExFAT"},
    {"FilesystemType", "exfat"},
    {"Content", "Microsoft Basic Data"},
    {"TotalSize", std::int64_t{1'000'067'821'568}},
    {"Size", std::int64_t{1'000'067'821'568}},
    {"FreeSpace", std::int64_t{612'345'678'848}},
    {"VolumeFreeSpace", std::int64_t{612'345'678'848}},
    {"WritableVolume", true},
    {"Writable", true},
    {"Internal", false},
    {"RemovableMedia", false},
    {"Removable", true},
    {"Ejectable", true},
    {"BusProtocol", "USB"},
    {"VolumeUUID", "5E3C8F1A-2B4D-4C6E-9A8B-7D1F0E2C3B4A"},
    {"IORegistryEntryName", "T7 BACKUP"},
    {"MediaName", ""},
    {"VolumeName", "T7 BACKUP"},
    {"VirtualOrPhysical", "Physical"},
});

TEST(DiskDescriptionBuilder, VolumeFromAFullDescription) {
    // The second argument is the whole-disk identifier to use when the description has none. Here
    // "ParentWholeDisk" is present, so the result says disk4 and the deliberately different disk9
    // is ignored.
    const auto volume = DiskDiscoveryEngine::buildVolumeInfo(usbVolume, "disk9");
    ASSERT_TRUE(volume);
    EXPECT_EQ(*volume,
              DiskVolumeInfo("disk4s2", "disk4", "T7 BACKUP", "/Volumes/T7 BACKUP", "ExFAT", DiskFileSystemKind::exFAT,
                             1'000'067'821'568, 612'345'678'848, true, false, false, false, true, false, false,
                             DiskBusProtocol::usb, "5E3C8F1A-2B4D-4C6E-9A8B-7D1F0E2C3B4A", "T7 BACKUP"));
}

TEST(DiskDescriptionBuilder, VolumeFallbacksForMissingOrIllTypedValues) {
    auto bare = plistDict({{"DeviceIdentifier", "disk5s1"}});
    const auto minimal = DiskDiscoveryEngine::buildVolumeInfo(bare, "disk5");
    ASSERT_TRUE(minimal);
    // With nothing but an identifier, the name becomes that identifier and the parent comes from
    // the argument. Sizes are 0, the mount point and UUID are absent rather than empty, and the
    // flags are false.
    EXPECT_EQ(*minimal,
              DiskVolumeInfo("disk5s1", "disk5", "disk5s1", std::nullopt, "", DiskFileSystemKind::unknown, 0, 0, false,
                             false, false, false, false, false, false, DiskBusProtocol::unknown, std::nullopt, ""));

    // A value of the wrong type counts as missing instead of being converted. The text "1000" is
    // passed over for the integer 2048 in "Size", the text "true" does not make the volume
    // internal, and the integer under "FilesystemName" gives way to "msdos", which is then
    // classified as fat32. The numeric parent likewise yields to the argument disk5.
    const auto illTyped = DiskDiscoveryEngine::buildVolumeInfo(with(bare, {{"TotalSize", "1000"},
                                                                           {"Size", std::int64_t{2048}},
                                                                           {"Internal", "true"},
                                                                           {"FilesystemName", std::int64_t{1}},
                                                                           {"FilesystemType", "msdos"},
                                                                           {"MediaName", "Flash Drive"},
                                                                           {"RemovableMedia", true},
                                                                           {"Removable", false},
                                                                           {"ParentWholeDisk", std::int64_t{5}}}),
                                                               "disk5");
    ASSERT_TRUE(illTyped);
    EXPECT_EQ(illTyped->totalBytes, 2048);
    EXPECT_FALSE(illTyped->isInternal);
    EXPECT_EQ(illTyped->fileSystemRaw, "msdos");
    EXPECT_EQ(illTyped->fileSystem, DiskFileSystemKind::fat32);
    EXPECT_EQ(illTyped->name, "Flash Drive");
    EXPECT_EQ(illTyped->deviceModel, "Flash Drive");
    // "RemovableMedia" is true and "Removable" is false, so the first flag is enough to make the
    // volume removable.
    EXPECT_TRUE(illTyped->isRemovable);
    EXPECT_EQ(illTyped->wholeDiskID, "disk5");

    // The identifier is the one required value. Empty text and a number are both refused, even
    // when the rest of the description is complete, as in the second call.
    EXPECT_FALSE(DiskDiscoveryEngine::buildVolumeInfo(plistDict({{"DeviceIdentifier", ""}}), "disk5"));
    EXPECT_FALSE(DiskDiscoveryEngine::buildVolumeInfo(with(usbVolume, {{"DeviceIdentifier", std::int64_t{4}}}), "d"));
}

TEST(DiskDescriptionBuilder, VolumeSizesTakeTheFirstNumberThatIsThere) {
    struct Case {
        host::PlistDictionary changes;
        std::int64_t total;
        std::int64_t free;
    };
    const auto base = plistDict({{"DeviceIdentifier", "disk4s1"}});
    // Absence moves the search on, but a bad number does not. In the second row "TotalSize" is -5,
    // so the total becomes 0 and "Size" with 500 is not consulted. In the first row the
    // container's 70 free bytes win over the 90 in "FreeSpace". Numbers too large for a signed
    // 64-bit integer stop at its maximum. NaN is the exception: it counts as missing, which leaves
    // 12. Booleans and text are not numbers, so the last row's total is 0.
    const Case cases[] = {
        {plistDict(
             {{"Size", std::int64_t{500}}, {"APFSContainerFree", std::int64_t{70}}, {"FreeSpace", std::int64_t{90}}}),
         500, 70},
        {plistDict(
             {{"TotalSize", std::int64_t{-5}}, {"Size", std::int64_t{500}}, {"VolumeFreeSpace", std::int64_t{30}}}),
         0, 30},
        {plistDict({{"TotalSize", std::numeric_limits<std::uint64_t>::max()}, {"FreeSpace", 1.9e3}}),
         std::numeric_limits<std::int64_t>::max(), 1900},
        {plistDict({{"TotalSize", 1e30},
                    {"FreeSpace", std::numeric_limits<double>::quiet_NaN()},
                    {"VolumeFreeSpace", std::int64_t{12}}}),
         std::numeric_limits<std::int64_t>::max(), 12},
        {plistDict({{"TotalSize", true}, {"Size", "500"}, {"APFSContainerFree", -1.5e30}}), 0, 0},
    };
    for (const auto& c : cases) {
        auto description = base;
        for (const auto& [key, value] : c.changes.entries) description.entries[key] = value;
        const auto volume = DiskDiscoveryEngine::buildVolumeInfo(description, "disk4");
        ASSERT_TRUE(volume);
        // The whole description is printed on failure because the rows have no names of their own.
        EXPECT_EQ(volume->totalBytes, c.total) << host::formatXmlPropertyList(description);
        EXPECT_EQ(volume->freeBytes, c.free) << host::formatXmlPropertyList(description);
    }
}

TEST(DiskDescriptionBuilder, ReadOnlyWhenEitherWritableFlagSaysNo) {
    struct Case {
        std::optional<bool> writableVolume;
        std::optional<bool> writable;
        bool readOnly;
    };
    // An empty optional means the key is left out of the description, which differs from storing
    // false. With neither key the volume is writable; one false is enough for read-only, whatever
    // the other key says.
    const Case cases[] = {
        {false, true, true}, {true, false, true},         {std::nullopt, std::nullopt, false},
        {true, true, false}, {std::nullopt, false, true}, {false, std::nullopt, true},
    };
    for (const auto& c : cases) {
        auto description = plistDict({{"DeviceIdentifier", "disk4s1"}});
        if (c.writableVolume) description.entries["WritableVolume"] = *c.writableVolume;
        if (c.writable) description.entries["Writable"] = *c.writable;
        // Dereferencing without a check relies on the identifier set above, which is all the
        // builder needs to return a volume.
        EXPECT_EQ(DiskDiscoveryEngine::buildVolumeInfo(description, "disk4")->isReadOnly, c.readOnly)
            << host::formatXmlPropertyList(description);
    }
}

TEST(DiskDescriptionBuilder, MountPointNameAndBootVolume) {
    // A mount point made of whitespace is trimmed to nothing and then treated as absent, so the
    // volume also counts as not mounted.
    const auto blank = DiskDiscoveryEngine::buildVolumeInfo(with(usbVolume, {{"MountPoint", " \t\n"}}), "disk4");
    EXPECT_EQ(blank->mountPoint, std::nullopt);
    EXPECT_FALSE(blank->isMounted);

    // Both the root and the system's data volume mark the boot volume. The comparison is with the
    // full path: "/Volumes/Data" ends in the same word and does not qualify.
    for (const auto* mountPoint : {"/", "/System/Volumes/Data"}) {
        EXPECT_TRUE(
            DiskDiscoveryEngine::buildVolumeInfo(with(usbVolume, {{"MountPoint", mountPoint}}), "disk4")->isBootVolume);
    }
    EXPECT_FALSE(DiskDiscoveryEngine::buildVolumeInfo(with(usbVolume, {{"MountPoint", "/Volumes/Data"}}), "disk4")
                     ->isBootVolume);

    struct Case {
        const char* volumeName;
        const char* mediaName;
        const char* name;
    };
    // The volume name is trimmed before it is tested, so a single blank falls through to the media
    // name. When both are empty the device identifier is the last resort.
    const Case names[] = {
        {"  Archive \n", "Ignored", "Archive"},
        {" ", " Samsung Flash ", " Samsung Flash "},  // the media name as reported
        {"", "", "disk4s2"},
    };
    for (const auto& c : names) {
        const auto volume = DiskDiscoveryEngine::buildVolumeInfo(
            with(usbVolume, {{"VolumeName", c.volumeName}, {"MediaName", c.mediaName}}), "disk4");
        EXPECT_EQ(volume->name, c.name);
    }
}

TEST(DiskDescriptionBuilder, VolumeOfADiskImage) {
    struct Case {
        const char* bus;
        const char* mediaName;
        const char* virtualOrPhysical;
        bool isDiskImage;
        DiskBusProtocol busProtocol;
    };
    // Three signs make a volume an image: the bus text, the words "disk image" inside the media
    // name, here in capitals, or the virtual marker when the bus text is empty. The bus category
    // follows, so the second and third rows report diskImage although their bus text is empty.
    const Case cases[] = {
        {"Disk Image", "", "Physical", true, DiskBusProtocol::diskImage},
        {"", "Apple DISK IMAGE Media", "Physical", true, DiskBusProtocol::diskImage},
        {"", "", "Virtual", true, DiskBusProtocol::diskImage},
        // A bus text outranks the virtual marker: an APFS volume on an NVMe disk is no image.
        {"Apple Fabric", "", "Virtual", false, DiskBusProtocol::appleFabric},
        {"USB", "", "Physical", false, DiskBusProtocol::usb},
    };
    for (const auto& c : cases) {
        const auto volume = DiskDiscoveryEngine::buildVolumeInfo(
            with(usbVolume,
                 {{"BusProtocol", c.bus}, {"MediaName", c.mediaName}, {"VirtualOrPhysical", c.virtualOrPhysical}}),
            "disk4");
        EXPECT_EQ(volume->isDiskImage, c.isDiskImage) << c.bus << "|" << c.mediaName << "|" << c.virtualOrPhysical;
        EXPECT_EQ(volume->busProtocol, c.busProtocol) << c.bus << "|" << c.mediaName << "|" << c.virtualOrPhysical;
    }
}

// Baseline for the disk tests. "Size" is 1 while "TotalSize" holds the real capacity, so a builder
// that read the wrong key first would give a visibly wrong total. The blanks around the media name
// must be gone from the result.
const host::PlistDictionary usbDisk = plistDict({
    {"DeviceIdentifier", "disk4"},
    {"MediaName", " Samsung PSSD T7 Media \n"},
    {"IORegistryEntryName", "Samsung PSSD T7 Media"},
    {"TotalSize", std::int64_t{1'000'204'886'016}},
    {"Size", std::int64_t{1}},
    {"Internal", false},
    {"Removable", true},
    {"Ejectable", true},
    {"BusProtocol", "USB"},
    {"Content", "GUID_partition_scheme"},
    {"SMARTStatus", "Not Supported"},
    {"VirtualOrPhysical", "Physical"},
});

TEST(DiskDescriptionBuilder, DiskFromAFullDescription) {
    const auto volume = DiskDiscoveryEngine::buildVolumeInfo(usbVolume, "disk4");
    const auto disk = DiskDiscoveryEngine::buildPhysicalDiskInfo(usbDisk, {*volume});
    ASSERT_TRUE(disk);
    EXPECT_EQ(*disk, PhysicalDiskInfo("disk4", "Samsung PSSD T7 Media", "Samsung PSSD T7 Media", 1'000'204'886'016,
                                      false, true, true, false, false, false, DiskBusProtocol::usb,
                                      "GUID_partition_scheme", "Not Supported", {*volume}));
    EXPECT_TRUE(disk->isExternalPhysical());

    // The identifier stands in for both the media name and the model when neither is described.
    const auto bare = DiskDiscoveryEngine::buildPhysicalDiskInfo(plistDict({{"DeviceIdentifier", "disk6"}}), {});
    EXPECT_EQ(*bare, PhysicalDiskInfo("disk6", "disk6", "disk6", 0, false, false, false, false, false, false,
                                      DiskBusProtocol::unknown, "", "", {}));
    // Without a device identifier there is no disk at all, so the blank media name is never used
    // as a substitute.
    EXPECT_EQ(DiskDiscoveryEngine::buildPhysicalDiskInfo(plistDict({{"MediaName", "  "}}), {}), std::nullopt);
    // A media name of blanks stays empty; the model falls back to it.
    const auto blankName =
        DiskDiscoveryEngine::buildPhysicalDiskInfo(plistDict({{"DeviceIdentifier", "disk6"}, {"MediaName", "  "}}), {});
    EXPECT_EQ(blankName->mediaName, "");
    EXPECT_EQ(blankName->deviceModel, "");
}

TEST(DiskDescriptionBuilder, VirtualContainersDiskImagesAndTheBootDisk) {
    struct Case {
        host::PlistDictionary changes;
        bool isDiskImage;
        bool isVirtualAPFSContainer;
        DiskBusProtocol bus;
    };
    // An APFS container is recognised by a list of physical stores, even an empty one, or by an
    // APFS media name, even when the description says "Physical", as in the third row. A container
    // is not an image, yet in the second row its bus category is diskImage because the bus text is
    // empty and the disk is virtual. The two fields can therefore disagree. In the fifth row the
    // image media name prevails, and the entry for physical stores does not make the disk a
    // container.
    const Case cases[] = {
        {plistDict({{"APFSPhysicalStores", host::PlistArray{}}, {"BusProtocol", "Apple Fabric"}}), false, true,
         DiskBusProtocol::appleFabric},
        {plistDict({{"MediaName", "AppleAPFSMedia"}, {"VirtualOrPhysical", "VIRTUAL"}, {"BusProtocol", ""}}), false,
         true, DiskBusProtocol::diskImage},
        {plistDict({{"MediaName", "Apple APFS Media"}, {"BusProtocol", "USB"}}), false, true, DiskBusProtocol::usb},
        // Containment is enough for a volume, a disk needs the word alone.
        {plistDict({{"VirtualOrPhysical", "Virtual disk"}, {"BusProtocol", "SATA"}}), false, false,
         DiskBusProtocol::sata},
        {plistDict({{"MediaName", "Apple Disk Image Media"}, {"APFSPhysicalStores", "x"}, {"BusProtocol", "Virtual"}}),
         true, false, DiskBusProtocol::diskImage},
        {plistDict({{"BusProtocol", "Disk Image"}}), true, false, DiskBusProtocol::diskImage},
    };
    for (const auto& c : cases) {
        auto description = usbDisk;
        for (const auto& [key, value] : c.changes.entries) description.entries[key] = value;
        const auto disk = DiskDiscoveryEngine::buildPhysicalDiskInfo(description, {});
        EXPECT_EQ(disk->isDiskImage, c.isDiskImage) << host::formatXmlPropertyList(description);
        EXPECT_EQ(disk->isVirtualAPFSContainer, c.isVirtualAPFSContainer) << host::formatXmlPropertyList(description);
        EXPECT_EQ(disk->busProtocol, c.bus) << host::formatXmlPropertyList(description);
    }

    // The identifier disk0 is enough to count as the boot disk, even with an empty volume list.
    // Other disks become one through a volume they hold, as the data volume shows for disk4 below.
    EXPECT_TRUE(DiskDiscoveryEngine::buildPhysicalDiskInfo(with(usbDisk, {{"DeviceIdentifier", "disk0"}}), {})
                    ->containsBootVolume);
    EXPECT_FALSE(DiskDiscoveryEngine::buildPhysicalDiskInfo(usbDisk, {})->containsBootVolume);
    const auto dataVolume =
        DiskDiscoveryEngine::buildVolumeInfo(with(usbVolume, {{"MountPoint", "/System/Volumes/Data"}}), "disk4");
    EXPECT_TRUE(DiskDiscoveryEngine::buildPhysicalDiskInfo(usbDisk, {*dataVolume})->containsBootVolume);
}

}  // namespace
