/*
 * Checks how free-form disk descriptions are sorted into bus and file system categories, and how
 * the stored text of those categories is read back. Detection is driven by tables that pair an
 * input with its expected category, including inputs that match nothing. The read-back checks use
 * a shared round-trip helper and then try near misses.
 */
#include <gtest/gtest.h>

#include "FerrowCore/Models/DiskBusProtocol.hpp"
#include "FerrowCore/Models/DiskFileSystemKind.hpp"
#include "FerrowCore/Models/DiskWorkspaceTab.hpp"
#include "Support/RawValueChecks.hpp"

namespace {

using ferrow::DiskBusProtocol;
using ferrow::DiskFileSystemKind;

TEST(DiskBusProtocol, DetectionFollowsBusTextAndFlags) {
    struct Case {
        const char* bus;
        bool isDiskImage;
        bool isVirtual;
        DiskBusProtocol expected;
    };
    // The rows encode precedence. The image flag beats a named bus, so USB with that flag is a
    // disk image. The virtual flag decides when the bus text is empty, while PCI-Express with the
    // same flag keeps its bus.
    const Case cases[] = {
        {"USB", true, false, DiskBusProtocol::diskImage},
        {"Apple Fabric", false, false, DiskBusProtocol::appleFabric},
        {"PCI-Express", false, true, DiskBusProtocol::appleFabric},  // a container keeps a named bus
        {"NVMe SSD", false, false, DiskBusProtocol::appleFabric},
        {"Thunderbolt", false, false, DiskBusProtocol::thunderbolt},
        {"USB", false, false, DiskBusProtocol::usb},
        {"SATA", false, false, DiskBusProtocol::sata},
        {"Secure Digital", false, false, DiskBusProtocol::sdCard},
        {"SD", false, false, DiskBusProtocol::sdCard},
        {"", false, true, DiskBusProtocol::diskImage},
        {"Disk Image", false, false, DiskBusProtocol::diskImage},
        {"SMB", false, false, DiskBusProtocol::network},
        {"nfs", false, false, DiskBusProtocol::network},
        {"", false, false, DiskBusProtocol::unknown},
        {"Fibre Channel", false, false, DiskBusProtocol::unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ferrow::detectDiskBusProtocol(c.bus, c.isDiskImage, c.isVirtual), c.expected)
            << c.bus << " image=" << c.isDiskImage << " virtual=" << c.isVirtual;
    }
    // The unknown category still has a label that can be shown to a user.
    EXPECT_EQ(ferrow::displayName(DiskBusProtocol::unknown), "Storage");
}

TEST(DiskFileSystemKind, DetectionTestsMarkersInOrder) {
    struct Case {
        const char* text;
        DiskFileSystemKind expected;
    };
    // Markers may sit inside longer text, as in "Case-sensitive APFS". Near names must stay apart:
    // "ExFAT" also contains "FAT" but is not fat32, and "XFS" is recognised while "ZFS" is not.
    const Case cases[] = {
        {"ExFAT", DiskFileSystemKind::exFAT},
        {"Case-sensitive APFS", DiskFileSystemKind::apfs},
        {"MS-DOS FAT32", DiskFileSystemKind::fat32},
        {"msdos", DiskFileSystemKind::fat32},
        {"Windows NT File System (NTFS)", DiskFileSystemKind::ntfs},
        {"Journaled HFS+", DiskFileSystemKind::hfsPlus},
        {"UDF", DiskFileSystemKind::udfIso},
        {"ISO 9660", DiskFileSystemKind::udfIso},
        {"cd9660", DiskFileSystemKind::udfIso},
        {"ext4", DiskFileSystemKind::linuxExt},
        {"Btrfs", DiskFileSystemKind::linuxExt},
        {"XFS", DiskFileSystemKind::linuxExt},
        {"", DiskFileSystemKind::unknown},
        {"ZFS", DiskFileSystemKind::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(ferrow::detectDiskFileSystemKind(c.text), c.expected) << c.text;
}

TEST(DiskCategories, TextValuesReadBackExactly) {
    testsupport::expectRawValuesRoundTrip<DiskBusProtocol>();
    testsupport::expectRawValuesRoundTrip<DiskFileSystemKind>();
    testsupport::expectRawValuesRoundTrip<ferrow::DiskWorkspaceTab>();
    // The unqualified call is resolved through the tag's template argument, which brings in the
    // enum's namespace. Spellings that detection would accept, such as "usb", are refused here
    // because stored values must match exactly.
    EXPECT_FALSE(fromRawValue(host::Tag<DiskBusProtocol>{}, "usb").has_value());
    EXPECT_FALSE(fromRawValue(host::Tag<DiskFileSystemKind>{}, "apfs").has_value());
    EXPECT_FALSE(fromRawValue(host::Tag<ferrow::DiskWorkspaceTab>{}, "Drives").has_value());
    EXPECT_EQ(ferrow::id(ferrow::DiskWorkspaceTab::benchmark), "benchmark");
}

}  // namespace
