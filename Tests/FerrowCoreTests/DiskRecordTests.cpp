/*
 * Checks the disk and volume records: the values derived from their fields, and their JSON form.
 * The helpers disk and volume build a baseline, and the tests then change fields directly on it or
 * on copies. Constructors raise negative sizes to 0, but decoding and direct assignment do not, so
 * the derived values must cope with such numbers. Decoding is strict and throws on missing
 * required keys, wrong types and unknown category names.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "FerrowCore/Models/PhysicalDiskInfo.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace {

using ferrow::DiskBusProtocol;
using ferrow::DiskFileSystemKind;
using ferrow::DiskVolumeInfo;
using ferrow::PhysicalDiskInfo;

// Baseline of a USB disk that counts as external, with no volumes. Only the two texts used for the
// title vary.
PhysicalDiskInfo disk(std::string mediaName, std::string deviceModel) {
    return PhysicalDiskInfo("disk4", std::move(mediaName), std::move(deviceModel), 500'107'862'016, false, false, true,
                            false, false, false, DiskBusProtocol::usb, "GUID_partition_scheme", "Verified", {});
}

// Baseline of a mounted ExFAT volume without a UUID, neither ejectable nor removable. Total comes
// before free; both have the same type, so the compiler will not notice a swap.
DiskVolumeInfo volume(std::int64_t total, std::int64_t free) {
    return DiskVolumeInfo("disk4s2", "disk4", "Backup", "/Volumes/Backup", "ExFAT", DiskFileSystemKind::exFAT, total,
                          free, true, false, false, false, false, false, false, DiskBusProtocol::usb, std::nullopt,
                          "Portable SSD");
}

TEST(PhysicalDiskInfo, DisplayTitleFallsBackFromMediaNameToModelToIdentifier) {
    // A media name of blanks counts as empty, and a usable one is trimmed, so " Samsung T7 \n"
    // becomes "Samsung T7". The identifier is used only when the model is empty too.
    EXPECT_EQ(disk("   ", "T7 Shield").displayTitle(), "T7 Shield");
    EXPECT_EQ(disk("   ", "").displayTitle(), "disk4");
    EXPECT_EQ(disk(" Samsung T7 \n", "T7 Shield").displayTitle(), "Samsung T7");
    EXPECT_EQ(disk("", "   ").displayTitle(), "   ");  // the model is shown as reported
}

TEST(PhysicalDiskInfo, DevicePathsAndExternalFlag) {
    auto external = disk("T7", "T7");
    EXPECT_EQ(external.rawDevicePath(), "/dev/rdisk4");
    EXPECT_EQ(external.blockDevicePath(), "/dev/disk4");
    EXPECT_TRUE(external.isExternalPhysical());
    // Each variant is a fresh copy of the external disk, so one changed flag alone has to turn the
    // answer to false.
    auto bootingExternal = external;
    bootingExternal.containsBootVolume = true;
    EXPECT_FALSE(bootingExternal.isExternalPhysical());
    auto image = external;
    image.isDiskImage = true;
    EXPECT_FALSE(image.isExternalPhysical());
}

TEST(DiskVolumeInfo, UsedSpaceNeverGoesNegativeOrBeyondCapacity) {
    // With 150 free of 100, the plain difference would be -50; it is held at 0. A total of 0 must
    // give the fraction 0.0 instead of a division by zero.
    EXPECT_EQ(volume(100, 150).usedBytes(), 0);
    EXPECT_EQ(volume(100, 150).usedFraction(), 0.0);
    EXPECT_EQ(volume(0, 0).usedFraction(), 0.0);
    EXPECT_EQ(volume(200, 50).usedBytes(), 150);
    EXPECT_EQ(volume(200, 50).usedFraction(), 0.75);
    // Decoded records are not clamped: a negative free space must not overflow the subtraction.
    auto odd = volume(0, 0);
    // Set after construction because the constructor would raise -1 to 0. The maximum minus -1
    // does not fit in 64 bits, so the used bytes must stop at the maximum and the fraction at 1.0.
    odd.totalBytes = std::numeric_limits<std::int64_t>::max();
    odd.freeBytes = -1;
    EXPECT_EQ(odd.usedBytes(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(odd.usedFraction(), 1.0);
}

TEST(DiskVolumeInfo, EjectAndReadOnlyRules) {
    // The changes below build up on this one volume, so the order of the steps matters.
    auto v = volume(200, 50);
    v.isInternal = true;
    EXPECT_FALSE(v.canSafelyEject());  // internal and mounted
    v.isInternal = false;
    v.isMounted = false;
    EXPECT_FALSE(v.canSafelyEject());  // external, unmounted, neither ejectable nor removable
    v.isRemovable = true;
    EXPECT_TRUE(v.canSafelyEject());
    // The boot flag outweighs removable, which alone had just allowed ejecting.
    v.isBootVolume = true;
    EXPECT_FALSE(v.canSafelyEject());

    // The NTFS rule needs both the read-only flag and the NTFS family, so the flag alone is not
    // enough.
    v.isReadOnly = true;
    EXPECT_FALSE(v.isNTFSReadOnly());  // read-only ExFAT
    v.fileSystem = DiskFileSystemKind::ntfs;
    EXPECT_TRUE(v.isNTFSReadOnly());
    // Still marked as a boot volume at this point, which does not affect isExternal; the disk
    // image flag does.
    EXPECT_TRUE(v.isExternal());
    v.isDiskImage = true;
    EXPECT_FALSE(v.isExternal());
}

TEST(DiskRecords, InitialisersClampNegativeSizesButDecodingKeepsThem) {
    const PhysicalDiskInfo clamped("disk4", "", "", -5, false, false, false, false, false, false,
                                   DiskBusProtocol::usb, "", "", {});
    EXPECT_EQ(clamped.sizeBytes, 0);
    EXPECT_EQ(volume(-1, -2).totalBytes, 0);
    EXPECT_EQ(volume(-1, -2).freeBytes, 0);

    // No constructor lets a negative size through, so a valid record is encoded and its number
    // overwritten. Decoding has to return -5 as written.
    auto json = host::parseJson(host::encodeJson(clamped));
    json["sizeBytes"] = -5;
    EXPECT_EQ(host::decodeJson<PhysicalDiskInfo>(json.dump()).sizeBytes, -5);
}

TEST(DiskRecords, JsonUsesFieldNamesAndDisplayNamesAndRoundTrips) {
    auto withVolumes = disk("Samsung T7", "T7 Shield");
    // One volume lacks both optional values and the other has both, so absent and present keys are
    // covered in one document.
    auto unmounted = volume(200, 50);
    unmounted.mountPoint.reset();
    auto named = volume(1000, 10);
    named.uuid = "5B1C2A6E-0F7D-4B0A-9C3E-2D8F1A7B6C5E";
    withVolumes.volumes = {unmounted, named};

    const auto text = host::encodeJson(withVolumes, host::JsonStyle::compact);
    const auto json = host::parseJson(text);
    EXPECT_EQ(json["busProtocol"], "USB");
    EXPECT_EQ(json["volumes"][0]["fileSystem"], "ExFAT");
    EXPECT_FALSE(json["volumes"][0].contains("mountPoint"));
    EXPECT_FALSE(json["volumes"][0].contains("uuid"));
    EXPECT_EQ(json["volumes"][1]["uuid"], "5B1C2A6E-0F7D-4B0A-9C3E-2D8F1A7B6C5E");
    // These counts pin the set of fields, so adding one to a record means updating them. The
    // second volume is counted because it has both optional keys; the first would give 16.
    EXPECT_EQ(json.size(), 14u);
    EXPECT_EQ(json["volumes"][1].size(), 18u);

    const auto decoded = host::decodeJson<PhysicalDiskInfo>(text);
    EXPECT_EQ(decoded, withVolumes);
    auto reordered = withVolumes;
    std::swap(reordered.volumes[0], reordered.volumes[1]);
    EXPECT_NE(decoded, reordered);  // volume lists compare element by element
}

TEST(DiskRecords, DecodingRefusesMissingKeysWrongTypesAndUnknownCategories) {
    auto withVolume = disk("T7", "T7");
    withVolume.volumes = {volume(200, 50)};
    // The shared starting point is valid. Each case breaks one thing in its own copy, so the
    // exception can be traced to that change.
    const auto valid = host::parseJson(host::encodeJson(withVolume));

    struct Case {
        const char* what;
        void (*mutate)(host::Json&);
    };
    // Category names have to match the display name exactly: "USB" is written, while "usb" and the
    // case name "appleFabric" are refused. Values are not converted either, so 1 is no flag and
    // "500" no size.
    const Case cases[] = {
        {"missing id", [](host::Json& j) { j.erase("id"); }},
        {"missing smart status", [](host::Json& j) { j.erase("smartStatusText"); }},
        {"size as text", [](host::Json& j) { j["sizeBytes"] = "500"; }},
        {"flag as number", [](host::Json& j) { j["isInternal"] = 1; }},
        {"unknown bus", [](host::Json& j) { j["busProtocol"] = "usb"; }},
        {"bus by case name", [](host::Json& j) { j["busProtocol"] = "appleFabric"; }},
        {"unknown file system", [](host::Json& j) { j["volumes"][0]["fileSystem"] = "ext4"; }},
        {"volume without free bytes", [](host::Json& j) { j["volumes"][0].erase("freeBytes"); }},
        {"mount point as number", [](host::Json& j) { j["volumes"][0]["mountPoint"] = 3; }},
    };
    for (const auto& c : cases) {
        auto json = valid;
        c.mutate(json);
        EXPECT_THROW(host::decodeJson<PhysicalDiskInfo>(json.dump()), host::JsonDecodeError) << c.what;
    }

    // An explicit null mount point reads the same as a missing key, whereas the number in the last
    // case above is an error.
    auto nullMount = valid;
    nullMount["volumes"][0]["mountPoint"] = nullptr;
    EXPECT_FALSE(host::decodeJson<PhysicalDiskInfo>(nullMount.dump()).volumes[0].mountPoint.has_value());
}

}  // namespace
