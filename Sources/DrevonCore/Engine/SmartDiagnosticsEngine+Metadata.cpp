// The small per-disk operations of an inspection pass: the registry metadata of a whole disk, the
// volumes of synthesized APFS containers, finding and running smartctl, and the medium rule.

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

#include "DrevonCore/Engine/DiskIdentifierPrefix.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/Bundle.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/PropertyList.hpp"
#include "HostPlatform/ToolPaths.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/System/VyraBinaryLocator.hpp"

namespace drevon {
namespace {

constexpr std::size_t kMetadataWalkDepth = 10;  // the media entry and its nine nearest ancestors

// A null result covers both a missing property and a value that is not text, so callers need a
// single check.
const std::string* textProperty(const host::IORegistry& registry, host::IORegistry::EntryID id, std::string_view key) {
    const auto* value = registry.property(id, key);
    return value ? value->text() : nullptr;
}

const std::string* textIn(const host::PropDictionary& dictionary, std::string_view key) {
    const auto found = dictionary.find(std::string(key));
    return found == dictionary.end() ? nullptr : found->second.text();
}

// Keeps "the key says false" apart from "no usable key". The ancestor walk depends on this: a
// false for Unmap ends the search, while an empty result lets it go on.
std::optional<bool> booleanIn(const host::PropDictionary& dictionary, std::string_view key) {
    const auto found = dictionary.find(std::string(key));
    if (found == dictionary.end() || !found->second.boolean()) return std::nullopt;
    return *found->second.boolean();
}

// Zero stands for a missing or non-integer value, and the block size code treats it as "not known
// yet".
std::int64_t numberProperty(const host::IORegistry& registry, host::IORegistry::EntryID id, std::string_view key) {
    const auto* value = registry.property(id, key);
    if (!value) return 0;
    if (const auto* integer = value->integer()) return *integer;
    return 0;
}

// Turns a null pointer into an empty string, so the fields filled from it can be tested with
// empty() alone.
std::string trimmed(const std::string* text) { return text ? host::trimmingWhitespaceAndNewlines(*text) : ""; }

// USB bridges that know no revision of the drive behind them fill the field with zeros ("0", "0000").
std::string revisionLevel(const std::string* text) {
    auto revision = trimmed(text);
    // Only a text made up entirely of zeros is dropped: "0000" becomes empty, while "0100" stays
    // as it is. An empty text also passes this test, and clearing it changes nothing.
    if (revision.find_first_not_of('0') == std::string::npos) revision.clear();
    return revision;
}

const host::PropDictionary* entryDictionary(const host::IORegistry& registry, host::IORegistry::EntryID id,
                                            std::string_view key) {
    const auto* value = registry.property(id, key);
    return value ? value->dictionary() : nullptr;
}

// Adds what one registry entry knows to the metadata gathered so far. Most fields are written only
// while still empty, and the caller walks from the media entry outwards, so the entry nearest to
// the disk wins. Calling it in another order would change which values are kept.
void readAncestor(const host::IORegistry& registry, host::IORegistry::EntryID id,
                  SmartDiagnosticsEngine::DiskutilWholeDiskMeta& meta, std::int64_t& physicalBlockSize) {
    auto& caps = meta.capabilities;
    if (const auto* device = entryDictionary(registry, id, "Device Characteristics")) {
        if (const auto* medium = textIn(*device, "Medium Type")) {
            const auto lowered = host::lowercased(*medium);
            // The two flags are only ever raised, so entries at different depths can set both;
            // registryMedium settles that case in favour of solid state.
            if (lowered.find("solid state") != std::string::npos) meta.solidState = true;
            if (lowered.find("rotational") != std::string::npos) meta.rotational = true;
        }
        // A revision of only zeros comes back empty, which leaves the field open for an entry
        // further up that knows the real one.
        if (meta.firmware.empty()) meta.firmware = revisionLevel(textIn(*device, "Product Revision Level"));
        if (meta.serial.empty()) meta.serial = trimmed(textIn(*device, "Serial Number"));
    }
    if (physicalBlockSize == 0) physicalBlockSize = numberProperty(registry, id, "Physical Block Size");
    // Finding Unmap is what ends the search for all four features. If a near entry lists Barrier
    // but no Unmap, the walk goes on, and a further entry replaces Barrier only if it has that key
    // itself. Once Unmap is known, even as false, entries further up are not consulted for the
    // others.
    if (!caps.supportsUnmapTrim) {
        if (const auto* features = entryDictionary(registry, id, "IOStorageFeatures")) {
            caps.supportsUnmapTrim = booleanIn(*features, "Unmap");
            if (const auto flush = booleanIn(*features, "QueuedFlush")) caps.supportsQueuedFlush = flush;
            if (const auto barrier = booleanIn(*features, "Barrier")) caps.supportsWriteBarrier = barrier;
            if (const auto priority = booleanIn(*features, "Priority")) caps.supportsIOPriority = priority;
        }
    }
    if (caps.interconnect.empty()) {
        if (const auto* protocol = entryDictionary(registry, id, "Protocol Characteristics"))
            caps.interconnect = trimmed(textIn(*protocol, "Physical Interconnect"));
    }
    if (caps.nvmeRevision.empty()) caps.nvmeRevision = trimmed(textProperty(registry, id, "NVMe Revision Supported"));
    if (!caps.nandArchitecture) {
        if (const auto* controller = entryDictionary(registry, id, "Controller Characteristics")) {
            // The class name is read from the same entry as the characteristics. An entry without
            // one is parsed under the name "AppleNVMeController", and while the result stays empty
            // the next ancestor is tried.
            const auto* ioClass = textProperty(registry, id, "IOClass");
            caps.nandArchitecture = AppleNANDArchitecture::parse(ioClass ? *ioClass : "AppleNVMeController", *controller);
        }
    }
    if (meta.smartStatus.empty()) {
        if (const auto* status = textProperty(registry, id, "SMART Status")) meta.smartStatus = *status;
    }
}

// Plain, case-sensitive substring search. The keywords are lower case, so the text has to be
// lowercased first, as detectMediumKind does.
bool containsAny(std::string_view text, std::initializer_list<std::string_view> keywords) {
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](std::string_view keyword) { return text.find(keyword) != std::string_view::npos; });
}

bool isAlphanumeric(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A short model keyword such as "t7" is part of many unrelated model numbers (ST750…), so it only
// counts when it stands alone.
bool containsWord(std::string_view text, std::string_view word) {
    // Checks each occurrence in turn, since an early one inside a longer word must not hide a
    // later one that stands alone. In "st750" the "t7" at index 1 follows the letter s and is
    // rejected; in "samsung t7 shield" it has a space on both sides and counts. The start and end
    // of the text count as open sides.
    for (auto at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool openBefore = at == 0 || !isAlphanumeric(text[at - 1]);
        const auto after = at + word.size();
        const bool openAfter = after == text.size() || !isAlphanumeric(text[after]);
        if (openBefore && openAfter) return true;
    }
    return false;
}

bool namesNVMeDrive(std::string_view text) {
    return containsAny(text, {"nvme", "exceria", "980 pro", "990 pro", "970 evo", "sn850", "sn770", "wd_black",
                              "kc3000", "rocket", "p3 plus", "p5 plus", "x9 pro", "x10 pro", "extreme portable"}) ||
           containsWord(text, "t7") || containsWord(text, "t9");
}

bool namesSSD(std::string_view text) {
    return containsAny(text, {"ssd", "solid state", "crucial x", "samsung t5", "sandisk extreme", "kioxia", "sk hynix",
                              "sabrent", "lexar sl", "kingston xs"});
}

// Judges the output by its content, not by the exit code, because smartctl also sets exit bits for
// disk problems while printing complete data. Output that is not a JSON object, or that has none
// of the three sections, such as a bare error message, is refused so that the next attempt can
// run.
bool isAcceptedSmartctlOutput(const std::vector<std::uint8_t>& output) {
    if (output.empty()) return false;
    try {
        const auto document = host::Json::parse(output.begin(), output.end());
        return document.is_object() && (document.contains("ata_smart_attributes") ||
                                        document.contains("nvme_smart_health_information_log") ||
                                        document.contains("smart_status"));
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

DriveHardwareCapabilities SmartDiagnosticsEngine::DiskutilWholeDiskMeta::defaultCapabilities() {
    DriveHardwareCapabilities capabilities;
    // A disk counts as writable until the registry says otherwise, so a missing "Writable"
    // property does not make it look read-only.
    capabilities.isWritable = true;
    return capabilities;
}

// An unknown disk name gives the default metadata: empty texts and no medium flag, which the
// report code reads as "nothing known". The preferred block size, content and writable flag come
// from the media entry alone, the rest from the walk over it and its ancestors.
SmartDiagnosticsEngine::DiskutilWholeDiskMeta SmartDiagnosticsEngine::readDiskutilMetadata(
    const host::IORegistry& registry, std::string_view bsdName) {
    DiskutilWholeDiskMeta meta;
    const auto media = registry.matchingBSDName(bsdName);
    if (!media) return meta;
    const std::int64_t preferredBlockSize = numberProperty(registry, *media, "Preferred Block Size");
    meta.capabilities.partitionScheme = trimmed(textProperty(registry, *media, "Content"));
    if (const auto* writable = registry.property(*media, "Writable"); writable && writable->boolean())
        meta.capabilities.isWritable = *writable->boolean();

    std::int64_t physicalBlockSize = 0;
    std::optional<host::IORegistry::EntryID> entry = media;
    // Goes from the media entry towards the root and stops at the depth limit or where there is no
    // parent. The limit bounds the work and keeps the search to entries close to the disk.
    for (std::size_t step = 0; entry && step < kMetadataWalkDepth; ++step) {
        readAncestor(registry, *entry, meta, physicalBlockSize);
        entry = registry.parent(*entry);
    }
    // The preferred size stands in when no entry on the walk names a physical one. With 512
    // preferred and 4096 found, the sizes are 4096 physical and 512 logical; with none found, both
    // are 512.
    meta.capabilities.physicalBlockSizeBytes = physicalBlockSize != 0 ? physicalBlockSize : preferredBlockSize;
    meta.capabilities.logicalBlockSizeBytes = preferredBlockSize;
    return meta;
}

// A diskutil that cannot be started gives an empty map, so the disks keep just their own volumes
// and the inspection goes on. A failing exit code is handled in the overload below.
std::map<std::string, std::vector<ferrow::DiskVolumeInfo>> SmartDiagnosticsEngine::mapSynthesizedVolumes(
    const ExternalToolRunner& tools, const std::vector<ferrow::PhysicalDiskInfo>& allDisks) {
    vyra::VyraProcessResult listing;
    try {
        listing = tools.run(host::toolPath("/usr/sbin/diskutil"), {"list", "-plist"});
    } catch (const std::exception&) {
        return {};
    }
    return mapSynthesizedVolumes(listing, allDisks);
}

// Maps each whole physical disk to the volumes of the APFS containers stored on it. The property
// list only supplies the link from container to store; the volumes themselves are copied from the
// discovered disks. A failed command or an unexpected document gives an empty map.
std::map<std::string, std::vector<ferrow::DiskVolumeInfo>> SmartDiagnosticsEngine::mapSynthesizedVolumes(
    const vyra::VyraProcessResult& listing, const std::vector<ferrow::PhysicalDiskInfo>& allDisks) {
    std::map<std::string, std::vector<ferrow::DiskVolumeInfo>> result;
    if (listing.exitCode != 0) return result;
    const std::string_view bytes(reinterpret_cast<const char*>(listing.stdout.data()), listing.stdout.size());
    const auto document = host::parsePropertyList(bytes);
    const auto* top = document ? document->dict() : nullptr;
    const auto* entries = top ? top->array("AllDisksAndPartitions") : nullptr;
    // One entry that is not a dictionary rejects the whole list. The loop below relies on this
    // check when it dereferences value.dict() without testing it.
    if (!entries || !std::all_of(entries->begin(), entries->end(), [](const auto& v) { return v.dict() != nullptr; }))
        return result;

    std::map<std::string, const ferrow::PhysicalDiskInfo*> disksByID;
    // The map points into allDisks, which outlives it, so no disk is copied. If an ID occurs
    // twice, the first disk is kept.
    for (const auto& disk : allDisks) disksByID.try_emplace(disk.id, &disk);
    for (const auto& value : *entries) {
        const auto& entry = *value.dict();
        const auto containerDisk = entry.string("DeviceIdentifier");
        const auto* stores = entry.array("APFSPhysicalStores");
        // Entries without physical stores are not synthesized containers and have nothing to map.
        if (!containerDisk || !stores || stores->empty()) continue;
        const auto container = disksByID.find(*containerDisk);
        if (container == disksByID.end()) continue;
        for (const auto& store : *stores) {
            const auto* storeEntry = store.dict();
            const auto storeID = storeEntry ? storeEntry->string("DeviceIdentifier") : std::nullopt;
            const auto physicalDisk = storeID ? leadingWholeDiskID(*storeID) : std::nullopt;
            if (!physicalDisk) continue;
            // The volumes are appended once per store, so a container spread over two disks
            // appears under both. Two stores on the same disk add the volumes twice, which
            // mergedDisk later reduces to one copy.
            auto& volumes = result[*physicalDisk];
            volumes.insert(volumes.end(), container->second->volumes.begin(), container->second->volumes.end());
        }
    }
    return result;
}

std::optional<std::filesystem::path> SmartDiagnosticsEngine::locateSmartctl() {
    return locateSmartctl(*ExternalToolRunner::system());
}

// Tries the fixed install paths first, in the order listed, and asks the binary locator only when
// none of them holds an executable file. That order also settles which copy is used when several
// are installed.
std::optional<std::filesystem::path> SmartDiagnosticsEngine::locateSmartctl(const ExternalToolRunner& tools,
                                                                            const std::optional<host::Bundle>& bundle) {
    constexpr std::array<const char*, 4> candidates{"/opt/homebrew/bin/smartctl", "/usr/local/bin/smartctl",
                                                    "/opt/local/bin/smartctl", "/usr/sbin/smartctl"};
    for (const char* candidate : candidates) {
        const auto path = host::toolPath(candidate);
        if (tools.isExecutableFile(path)) return path;
    }
    const auto located = vyra::VyraBinaryLocator::locate("smartctl", bundle);
    if (!located) return std::nullopt;
    if (bundle) {
        // Found inside the bundle: the stand-in, whose installed smartctl the candidates above did not find.
        const auto inBundle = located->lexically_relative(bundle->bundlePath());
        // A relative path that does not begin with ".." lies inside the bundle. For the bundle
        // /A/X.app, /A/X.app/Contents/smartctl becomes Contents/smartctl and is refused, while
        // /opt/bin/smartctl becomes ../../opt/bin/smartctl and is accepted.
        if (!inBundle.empty() && *inBundle.begin() != "..") return std::nullopt;
    }
    return host::toolPath(located->string());
}

namespace {

// Buses that reach the drive without ATA commands (NVMe, SD cards, virtual and image disks): a SCSI-to-ATA
// pass-through cannot reach a drive behind them, so it is not tried.
bool carriesATACommands(std::string_view interconnect) {
    constexpr std::array<std::string_view, 7> without{"Apple Fabric", "PCI-Express", "Secure Digital", "VirtIO",
                                                      "Xen", "Virtual Interface", "Disk Image"};
    // The names have to match exactly. An empty or unlisted interconnect counts as carrying ATA
    // commands, so an unknown bus costs one extra attempt and does not lose a readable drive.
    return std::find(without.begin(), without.end(), interconnect) == without.end();
}

}  // namespace

// Returns the first accepted output of at most two runs. Nothing is returned when both fail, and
// buildReport then falls back to the status text.
std::optional<std::vector<std::uint8_t>> SmartDiagnosticsEngine::runSmartctlJSON(const ExternalToolRunner& tools,
                                                                                const std::filesystem::path& executable,
                                                                                std::string_view bsdName,
                                                                                std::string_view interconnect) {
    const std::string device = "/dev/" + std::string(bsdName);
    std::vector<std::vector<std::string>> attempts{{"-a", "-j", device}};
    // The second attempt names the SCSI-to-ATA pass-through explicitly, for bridges where
    // smartctl's own device detection does not get through to the drive.
    if (carriesATACommands(interconnect)) attempts.push_back({"-a", "-j", "-d", "sat", device});
    for (const auto& arguments : attempts) {
        try {
            auto result = tools.run(executable, arguments);
            // The explicit move is needed because a member of a local object is not moved on
            // return by itself; without it the whole output would be copied.
            if (isAcceptedSmartctlOutput(result.stdout)) return std::move(result.stdout);
        } catch (const std::exception&) {
            // A smartctl that cannot be started gives nothing on either attempt.
        }
    }
    return std::nullopt;
}

// The first matching rule decides, from the most certain evidence to the least: disk image, bus,
// the registry's solid-state flag, model names, then size.
DriveMediumKind SmartDiagnosticsEngine::detectMediumKind(const ferrow::PhysicalDiskInfo& disk,
                                                         std::optional<DriveMediumKind> registryMedium) {
    using ferrow::DiskBusProtocol;
    if (disk.isDiskImage) return DriveMediumKind::virtualImage;
    if (disk.busProtocol == DiskBusProtocol::appleFabric) return DriveMediumKind::nvmeSSD;
    if (disk.busProtocol == DiskBusProtocol::sdCard) return DriveMediumKind::usbFlash;
    if (registryMedium == DriveMediumKind::sataSSD) return DriveMediumKind::sataSSD;
    const std::string names = host::lowercased(disk.mediaName + " " + disk.deviceModel);
    // The NVMe names are tested before the SSD names because a product name can match both lists:
    // "nvme ssd" has to come out as NVMe. Both tests also come before the registry's rotational
    // flag, which is consulted only in the last line.
    if (namesNVMeDrive(names)) return DriveMediumKind::nvmeSSD;
    if (namesSSD(names)) return DriveMediumKind::sataSSD;
    // Small removable USB disks with no telling name count as flash sticks. The limit is inclusive
    // and decimal, so a stick of exactly 256,000,000,000 bytes still qualifies, while a size of 0,
    // meaning unknown, does not.
    if (disk.busProtocol == DiskBusProtocol::usb && disk.sizeBytes >= 1 && disk.sizeBytes <= 256'000'000'000 &&
        disk.isRemovable)
        return DriveMediumKind::usbFlash;
    // Only the registry's word makes a disk a spinning one: a bridge that hides the drive says nothing.
    return registryMedium == DriveMediumKind::hdd ? DriveMediumKind::hdd : DriveMediumKind::unknown;
}

}  // namespace drevon
