/*
 * Turns one property-list description from the disk utility into a volume record or a whole-disk
 * record. Small readers pick the first usable key from a list of alternatives, and the classifiers
 * derive read-only, disk image and virtual from several fields. Both builders give nothing without
 * a device identifier and otherwise fill gaps with empty, zero or false. Volumes are built first,
 * because the disk record takes them over and looks through them for a boot volume.
 */
#include <algorithm>
#include <initializer_list>

#include "FerrowCore/Engine/DiskDiscoveryEngine.hpp"
#include "FerrowCore/Engine/DiskUtilityValues.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace ferrow {
namespace {

// The order of the keys is their priority. The first key that yields a string wins, even an empty
// one, so later keys stand in for missing values only.
std::optional<std::string> firstText(const host::PlistDictionary& dict, std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        if (auto value = dict.string(key)) return value;
    }
    return std::nullopt;
}

// Zero means either a real zero or no number under these keys. A zero also ends the search:
// APFSContainerFree 0 with FreeSpace 500 gives 0. Negative values are raised to 0, so sizes in the
// records are never below it.
std::int64_t firstNumber(const host::PlistDictionary& dict, std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        if (const auto value = diskutil::number(dict, key)) return std::max<std::int64_t>(*value, 0);
    }
    return 0;
}

// The test is whether the key holds a flag, not whether the flag is true: a false under the first
// key is returned and the next key is not asked.
std::optional<bool> firstFlag(const host::PlistDictionary& dict, std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        if (const auto value = dict.boolean(key)) return value;
    }
    return std::nullopt;
}

// An empty identifier counts as missing, since the records are keyed by it and later commands are
// addressed with it.
std::optional<std::string> nonEmptyIdentifier(const host::PlistDictionary& description) {
    auto id = description.string("DeviceIdentifier");
    if (!id || id->empty()) return std::nullopt;
    return id;
}

// The volume flag "WritableVolume" speaks for the file system and wins when it says no; the media
// flag "Writable" decides otherwise.
bool isReadOnlyVolume(const host::PlistDictionary& description) {
    // An absent optional does not equal false, so only an explicit no returns here. WritableVolume
    // true with Writable false still ends as read-only through the next line.
    if (description.boolean("WritableVolume") == false) return true;
    if (const auto writable = description.boolean("Writable")) return !*writable;
    return false;
}

bool isVolumeOfDiskImage(const host::PlistDictionary& description, const std::string& bus) {
    const auto mediaName = description.string("MediaName").value_or("");
    if (diskutil::containsIgnoringCase(bus, "disk image") || diskutil::containsIgnoringCase(mediaName, "disk image"))
        return true;
    // "Virtual" counts as an image only when no bus is named. An APFS volume can be virtual and
    // still sit on a real drive, whose bus then speaks against an image.
    return bus.empty() &&
           diskutil::containsIgnoringCase(description.string("VirtualOrPhysical").value_or(""), "virtual");
}

// Falls from the volume name to the media name to the identifier. A volume name of blanks only is
// trimmed to nothing and counts as missing.
std::string volumeName(const host::PlistDictionary& description, const std::string& id) {
    auto name = host::trimmingWhitespaceAndNewlines(description.string("VolumeName").value_or(""));
    if (!name.empty()) return name;
    auto mediaName = description.string("MediaName").value_or("");
    return mediaName.empty() ? id : mediaName;
}

bool isVirtualDisk(const host::PlistDictionary& description, const std::string& mediaName) {
    // The presence of the key is enough, whatever its value: it names the stores beneath an APFS
    // container, which marks the disk as synthesized.
    return description.find("APFSPhysicalStores") != nullptr ||
           diskutil::containsIgnoringCase(mediaName, "apple apfs media") ||
           host::lowercased(description.string("VirtualOrPhysical").value_or("")) == "virtual";
}

}  // namespace

std::optional<DiskVolumeInfo> DiskDiscoveryEngine::buildVolumeInfo(const host::PlistDictionary& description,
                                                                   const std::string& fallbackWholeDisk) {
    auto id = nonEmptyIdentifier(description);
    if (!id) return std::nullopt;

    // A blank mount point leaves this empty. The mounted flag is taken from it below, so the flag
    // and the path cannot disagree.
    std::optional<std::string> mountPoint;
    if (auto trimmed = host::trimmingWhitespaceAndNewlines(description.string("MountPoint").value_or(""));
        !trimmed.empty())
        mountPoint = std::move(trimmed);

    auto fileSystemRaw = firstText(description, {"FilesystemName", "FilesystemType", "Content"}).value_or("");
    const auto bus = description.string("BusProtocol").value_or("");
    const bool isDiskImage = isVolumeOfDiskImage(description, bus);
    // macOS splits the startup disk into a system volume at the root and a data volume, and both
    // count as boot volumes.
    const bool isBootVolume = mountPoint == "/" || mountPoint == "/System/Volumes/Data";
    auto name = volumeName(description, *id);
    auto wholeDiskID = description.string("ParentWholeDisk").value_or(fallbackWholeDisk);
    auto deviceModel = firstText(description, {"IORegistryEntryName", "MediaName"}).value_or("");
    const auto fileSystem = detectDiskFileSystemKind(fileSystemRaw);
    const bool isMounted = mountPoint.has_value();

    // Arguments are evaluated in no fixed order, so whatever reads the identifier, mount point or
    // file system text must be worked out above, before these moves.
    return DiskVolumeInfo(std::move(*id), std::move(wholeDiskID), std::move(name), std::move(mountPoint),
                          std::move(fileSystemRaw), fileSystem, firstNumber(description, {"TotalSize", "Size"}),
                          firstNumber(description, {"APFSContainerFree", "FreeSpace", "VolumeFreeSpace"}), isMounted,
                          isReadOnlyVolume(description), description.boolean("Internal").value_or(false),
                          firstFlag(description, {"RemovableMedia", "Removable"}).value_or(false),
                          description.boolean("Ejectable").value_or(false), isDiskImage, isBootVolume,
                          detectDiskBusProtocol(bus, isDiskImage, isDiskImage), description.string("VolumeUUID"),
                          std::move(deviceModel));
}

std::optional<PhysicalDiskInfo> DiskDiscoveryEngine::buildPhysicalDiskInfo(const host::PlistDictionary& description,
                                                                           std::vector<DiskVolumeInfo> volumes) {
    auto id = nonEmptyIdentifier(description);
    if (!id) return std::nullopt;

    const auto rawMediaName = description.string("MediaName");
    auto mediaName = rawMediaName ? host::trimmingWhitespaceAndNewlines(*rawMediaName) : *id;
    auto deviceModel = description.string("IORegistryEntryName").value_or(mediaName);
    const auto bus = description.string("BusProtocol").value_or("");
    // Stricter than the test for volumes: a virtual disk without a bus name is not taken for an
    // image here, because the disk record has a virtual flag of its own.
    const bool isDiskImage =
        diskutil::containsIgnoringCase(bus, "disk image") || diskutil::containsIgnoringCase(mediaName, "disk image");
    const bool isVirtual = isVirtualDisk(description, mediaName);
    // The first disk counts even when none of its listed volumes is a boot volume. This must run
    // before the identifier and the volumes are moved into the record.
    const bool containsBootVolume =
        *id == "disk0" || std::any_of(volumes.begin(), volumes.end(), [](const auto& v) { return v.isBootVolume; });

    // An image is not reported as virtual as well: with both found, the record says image only,
    // while the bus detection still receives both facts.
    return PhysicalDiskInfo(
        std::move(*id), std::move(mediaName), std::move(deviceModel), firstNumber(description, {"TotalSize", "Size"}),
        description.boolean("Internal").value_or(false),
        firstFlag(description, {"RemovableMedia", "Removable"}).value_or(false),
        description.boolean("Ejectable").value_or(false), isDiskImage, isVirtual && !isDiskImage, containsBootVolume,
        detectDiskBusProtocol(bus, isDiskImage, isVirtual), description.string("Content").value_or(""),
        description.string("SMARTStatus").value_or(""), std::move(volumes));
}

}  // namespace ferrow
