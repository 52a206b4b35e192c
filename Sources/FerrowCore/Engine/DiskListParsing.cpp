/*
 * Reads the disk utility's list document: first the whole disks, then for one of them the
 * partitions and APFS volumes worth a description run. The overloads taking bytes parse and pass
 * on to those taking a document. Entries without an identifier are skipped, and missing structure
 * gives an empty list. Filtering here saves one tool run for each entry left out.
 */
#include <array>

#include "FerrowCore/Engine/DiskDiscoveryEngine.hpp"
#include "FerrowCore/Engine/DiskUtilityValues.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace ferrow {
namespace {

// Unmounted, these hold nothing a user looks at: boot loader and recovery partitions.
bool isSystemPartition(const std::string& content) {
    // The caller must pass lower-case text. "efi" has to match as a whole, since a search for it
    // could hit longer type names; the other two may stand anywhere in the text.
    return content == "efi" || content.find("apple_apfs_isc") != std::string::npos ||
           content.find("apple_apfs_recovery") != std::string::npos;
}

// Helper volumes of a system container, left out unless mounted. Whole names only: "Recovery HD"
// is a user's volume.
bool isHelperVolume(const std::string& name) {
    // Compared exactly, so these must stay in lower case like the names the caller passes.
    constexpr std::array<std::string_view, 4> helpers = {"preboot", "recovery", "vm", "update"};
    for (const auto helper : helpers) {
        if (name == helper) return true;
    }
    return false;
}

// An empty mount point counts as unmounted, the same as a missing one.
bool isMounted(const host::PlistDictionary& entry) {
    const auto mountPoint = entry.string("MountPoint");
    return mountPoint && !mountPoint->empty();
}

}  // namespace

std::vector<std::string> DiskDiscoveryEngine::parseWholeDiskIdentifiers(const std::vector<std::uint8_t>& listPlist) {
    const auto document = diskutil::parseDocument(listPlist);
    return document ? parseWholeDiskIdentifiers(*document) : std::vector<std::string>{};
}

std::vector<std::string> DiskDiscoveryEngine::parseWholeDiskIdentifiers(const host::PlistValue& listDocument) {
    const auto* top = listDocument.dict();
    if (top == nullptr) return {};
    // The plain list wins whenever it is present, even if empty. If it is missing or holds
    // anything but text, the identifiers are gathered from the detailed entries instead.
    if (auto wholeDisks = diskutil::textList(*top, "WholeDisks")) return std::move(*wholeDisks);
    std::vector<std::string> identifiers;
    if (const auto entries = diskutil::dictionaryList(*top, "AllDisksAndPartitions")) {
        for (const auto* entry : *entries) {
            if (auto identifier = entry->string("DeviceIdentifier")) identifiers.push_back(std::move(*identifier));
        }
    }
    return identifiers;
}

std::vector<std::string> DiskDiscoveryEngine::parsePartitionIdentifiers(const std::vector<std::uint8_t>& listPlist,
                                                                        std::string_view wholeDisk) {
    const auto document = diskutil::parseDocument(listPlist);
    return document ? parsePartitionIdentifiers(*document, wholeDisk) : std::vector<std::string>{};
}

std::vector<std::string> DiskDiscoveryEngine::parsePartitionIdentifiers(const host::PlistValue& listDocument,
                                                                        std::string_view wholeDisk) {
    const auto* top = listDocument.dict();
    if (top == nullptr) return {};
    const auto entries = diskutil::dictionaryList(*top, "AllDisksAndPartitions");
    if (!entries) return {};

    const host::PlistDictionary* disk = nullptr;
    for (const auto* entry : *entries) {
        // An entry without an identifier compares unequal to any text, so it is passed over. The
        // first match is used.
        if (entry->string("DeviceIdentifier") == wholeDisk) {
            disk = entry;
            break;
        }
    }
    if (disk == nullptr) return {};

    std::vector<std::string> identifiers;
    // Partitions and APFS volumes are read independently: a disk may have either list, both or
    // neither, and partitions come first in the result.
    if (const auto partitions = diskutil::dictionaryList(*disk, "Partitions")) {
        for (const auto* partition : *partitions) {
            auto identifier = partition->string("DeviceIdentifier");
            if (!identifier) continue;
            const auto content = host::lowercased(partition->string("Content").value_or(""));
            // An unmounted EFI partition is dropped here; once mounted, the same partition is
            // kept, because the user can then see it and may want to unmount it.
            if (isSystemPartition(content) && !isMounted(*partition)) continue;
            identifiers.push_back(std::move(*identifier));
        }
    }
    if (const auto volumes = diskutil::dictionaryList(*disk, "APFSVolumes")) {
        for (const auto* volume : *volumes) {
            auto identifier = volume->string("DeviceIdentifier");
            if (!identifier) continue;
            // A volume named "Preboot" is lower-cased and dropped unless mounted. One without a
            // name becomes empty text, matches no helper and is kept.
            if (!isMounted(*volume) && isHelperVolume(host::lowercased(volume->string("VolumeName").value_or(""))))
                continue;
            identifiers.push_back(std::move(*identifier));
        }
    }
    return identifiers;
}

}  // namespace ferrow
