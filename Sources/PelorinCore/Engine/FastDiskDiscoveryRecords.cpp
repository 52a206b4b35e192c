/*
 * Builds the volume and whole-disk records of drive discovery from disk descriptions. Each value
 * is taken from the most specific source that has it and falls back step by step, so an incomplete
 * description still gives a usable record. For a mounted volume the live volume values are laid
 * over those of the description. The volume records are made first and handed to the disk record,
 * which looks through them for a boot volume.
 */
#include <algorithm>
#include <optional>

#include "FerrowCore/Engine/DiskUtilityValues.hpp"
#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Engine/DiskDescriptionValues.hpp"
#include "PelorinCore/Engine/FastDiskDiscoveryService.hpp"

namespace pelorin {
namespace {

namespace key = host::DiskDescriptionKey;
namespace values = descriptionvalues;
using ferrow::diskutil::containsIgnoringCase;

// The GPT partition type of an APFS container. It is compared as exact text, so the same
// identifier in lower case would not match.
constexpr const char* apfsContainerType = "EF57347C-0000-11AA-AA11-00306543ECAC";

// One match in any of the three texts is enough, but "virtual" counts only in the protocol, not in
// a model or media name.
bool namesDiskImage(const std::string& protocol, const std::string& model, const std::string& mediaName) {
    return containsIgnoringCase(protocol, "virtual") || containsIgnoringCase(protocol, "disk image") ||
           containsIgnoringCase(model, "disk image") || containsIgnoringCase(mediaName, "disk image");
}

std::optional<std::string> mountPointOf(const host::DiskDescription& desc) {
    std::string path = values::volumePath(desc);
    if (path.empty()) return std::nullopt;
    // "/Volumes/Work/" becomes "/Volumes/Work", while the root "/" keeps its only character; the
    // boot volume test compares against paths in this form.
    if (path.size() > 1 && path.ends_with('/')) path.pop_back();
    return path;
}

// Text that does not parse as a UUID gives no value rather than being passed on as it stands.
std::optional<std::string> canonicalUuid(const host::DiskDescription& desc) {
    const auto parsed = host::Uuid::parse(values::text(desc, key::volumeUUID));
    return parsed ? std::optional(parsed->uuidString()) : std::nullopt;
}

}  // namespace

ferrow::DiskVolumeInfo FastDiskDiscoveryService::buildVolumeInfo(const std::string& bsdName,
                                                                 const std::string& fallbackWholeDisk,
                                                                 const host::DiskDescription& desc,
                                                                 host::VolumeInfoSource& volumes) {
    const auto mountPoint = mountPointOf(desc);

    // The first text that is not empty wins: volume kind, then volume type, then media content.
    std::string fileSystemRaw = values::trimmedText(desc, key::volumeKind);
    if (fileSystemRaw.empty()) fileSystemRaw = values::trimmedText(desc, key::volumeType);
    if (fileSystemRaw.empty()) fileSystemRaw = values::trimmedText(desc, key::mediaContent);

    std::int64_t totalBytes = values::int64Value(desc, key::mediaSize).value_or(0);
    std::int64_t freeBytes = 0;
    // A description that does not say whether the media is writable counts as writable.
    bool isReadOnly = !values::flag(desc, key::mediaWritable).value_or(true);
    if (mountPoint) {
        if (const auto volume = volumes.volumeOf(*mountPoint)) {
            // A reported capacity of 0 or less does not replace the media size, whereas free space
            // is simply raised to at least 0.
            if (volume->capacityBytes >= 1) totalBytes = volume->capacityBytes;
            freeBytes = std::max<std::int64_t>(volume->availableBytes, 0);
            // Either source can make the volume read-only; a writable volume on write-protected
            // media stays read-only.
            isReadOnly = isReadOnly || volume->readOnly;
        }
    }

    const std::string protocol = values::text(desc, key::deviceProtocol);
    const std::string model = values::trimmedText(desc, key::deviceModel);
    const std::string mediaName = values::trimmedText(desc, key::mediaName);
    const bool isDiskImage = namesDiskImage(protocol, model, mediaName);

    // Falls back to the media name and finally the BSD name, so the record is not left without a
    // name when the description has none.
    std::string name = values::trimmedText(desc, key::volumeName);
    if (name.empty()) name = mediaName;
    if (name.empty()) name = bsdName;

    ferrow::DiskVolumeInfo volume;
    volume.id = bsdName;
    volume.wholeDiskID = fallbackWholeDisk;
    volume.name = std::move(name);
    volume.mountPoint = mountPoint;
    // The kind has to be detected before the next statement moves the raw text away.
    volume.fileSystem = ferrow::detectDiskFileSystemKind(fileSystemRaw);
    volume.fileSystemRaw = std::move(fileSystemRaw);
    volume.totalBytes = totalBytes;
    volume.freeBytes = freeBytes;
    volume.isMounted = mountPoint.has_value();
    volume.isReadOnly = isReadOnly;
    volume.isInternal = values::boolValue(desc, key::deviceInternal);
    volume.isRemovable = values::boolValue(desc, key::mediaRemovable);
    volume.isEjectable = values::boolValue(desc, key::mediaEjectable);
    volume.isDiskImage = isDiskImage;
    // An absent mount point equals neither path, so an unmounted volume is not a boot volume.
    volume.isBootVolume = mountPoint == "/" || mountPoint == "/System/Volumes/Data";
    volume.busProtocol = ferrow::detectDiskBusProtocol(protocol, isDiskImage, isDiskImage);
    volume.uuid = canonicalUuid(desc);
    volume.deviceModel = model.empty() ? mediaName : model;
    return volume;
}

ferrow::PhysicalDiskInfo FastDiskDiscoveryService::buildPhysicalDiskInfo(const std::string& bsdName,
                                                                         const host::DiskDescription& desc,
                                                                         const host::PlistDictionary* listEntry,
                                                                         std::vector<ferrow::DiskVolumeInfo> volumes) {
    const std::string vendor = values::trimmedText(desc, key::deviceVendor);
    const std::string model = values::trimmedText(desc, key::deviceModel);
    const std::string name = values::trimmedText(desc, key::mediaName);
    const std::string protocol = values::text(desc, key::deviceProtocol);

    std::string mediaName;
    if (!vendor.empty() && !model.empty()) {
        // The vendor is put in front only if the model does not already contain it, in any case:
        // "Abc" with "ABC Drive" stays "ABC Drive", with "Drive" it becomes "Abc Drive".
        mediaName = containsIgnoringCase(model, vendor) ? model : vendor + " " + model;
    } else if (!name.empty()) {
        // Reached when vendor or model is missing; the media name is then preferred even over a
        // model that is present.
        mediaName = name;
    } else {
        mediaName = model.empty() ? bsdName : model;
    }

    std::optional<std::int64_t> size = values::int64Value(desc, key::mediaSize);
    // The list is asked only when the description has no size at all; a size of 0 in the
    // description is kept.
    if (!size && listEntry != nullptr) size = ferrow::diskutil::number(*listEntry, "Size");

    std::string partitionScheme;
    // Null both when the key is missing and when its value is not text, and either case falls back
    // to the list entry. Text that is present but empty is kept.
    const auto* content = desc.contains(key::mediaContent) ? desc.at(key::mediaContent).text() : nullptr;
    if (content != nullptr) {
        partitionScheme = *content;
    } else if (listEntry != nullptr) {
        partitionScheme = listEntry->string("Content").value_or("");
    }

    const bool isDiskImage = namesDiskImage(protocol, model, name);
    // Any one sign suffices: physical stores in the list entry, either spelling of the media name,
    // or the container type as content. The last needs the partition scheme to be settled already.
    const bool apfsMarker = (listEntry != nullptr && listEntry->find("APFSPhysicalStores") != nullptr) ||
                            containsIgnoringCase(name, "appleapfsmedia") ||
                            containsIgnoringCase(name, "apple apfs media") || partitionScheme == apfsContainerType;
    // "disk0" counts as holding the boot volume whatever its volumes say; other disks need a
    // volume marked as such. This reads the volumes, so it must precede their move below.
    const bool holdsBootVolume =
        bsdName == "disk0" || std::ranges::any_of(volumes, [](const auto& v) { return v.isBootVolume; });

    // The APFS marker is suppressed for a disk image in the record's own flag, yet goes unaltered
    // into the bus protocol detection.
    return ferrow::PhysicalDiskInfo(bsdName, mediaName, model.empty() ? name : model, size.value_or(0),
                                    values::boolValue(desc, key::deviceInternal),
                                    values::boolValue(desc, key::mediaRemovable),
                                    values::boolValue(desc, key::mediaEjectable), isDiskImage,
                                    !isDiskImage && apfsMarker, holdsBootVolume,
                                    ferrow::detectDiskBusProtocol(protocol, isDiskImage, apfsMarker),
                                    std::move(partitionScheme), "", std::move(volumes));
}

}  // namespace pelorin
