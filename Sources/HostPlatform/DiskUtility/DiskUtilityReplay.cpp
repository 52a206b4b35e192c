/*
 * Answers disk utility commands from files recorded under a machine's root folder, so no disk is
 * touched. Documents are returned as recorded, with empty ones standing in for absent lists. For
 * the other verbs commandOutcome first looks for an outcome in results.json and then falls back to
 * usualOutcome, which words a success from the disk's info document. Targets are resolved by
 * identifierOf, and a disk exists for it when diskutil/info holds a document for it. State is not
 * kept between commands: after an unmount, the info document still shows the volume mounted.
 */
#include "HostPlatform/DiskUtility/DiskUtilityReplay.hpp"

#include <fmt/format.h>

#include <map>
#include <system_error>

#include "HostPlatform/DiskUtility/DiskUtilityDocuments.hpp"
#include "HostPlatform/DiskUtility/VolumeVerification.hpp"
#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Disks/DiskAliasesFixture.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/PropertyList.hpp"

namespace host {
namespace {

// A read that throws a system error counts as no recording, so callers need to handle only the
// empty case.
std::optional<std::string> readRecording(const std::filesystem::path& file) {
    try {
        return readFileIfExists(file);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

// The size check leaves "/" itself intact.
std::string withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    return std::string(path);
}

// disk3s5 → disk3; deeper forms (disk3s1s1) too.
std::string wholeDiskOf(const std::string& identifier) {
    // The search starts at index 4, past the "s" in "disk" itself. In disk3s1s1 the first hit is
    // at index 5, which leaves disk3.
    const auto s = identifier.find('s', 4);
    return s == std::string::npos ? identifier : identifier.substr(0, s);
}

// What the macOS verifier runs for a file-system type.
ToolCommand macChecker(const std::string& fileSystemType, const std::string& identifier) {
    const auto device = "/dev/r" + identifier;
    if (fileSystemType == "apfs") return {"fsck_apfs", {"-n", "-x", "-l", "-S", device}};
    if (fileSystemType == "hfs") return {"fsck_hfs", {"-fn", "-x", device}};
    if (fileSystemType == "msdos") return {"fsck_msdos", {"-n", device}};
    return {"fsck_" + fileSystemType, {"-n", device}};
}

}  // namespace

DiskUtilityReplay::DiskUtilityReplay(std::filesystem::path machineRoot) : root_(std::move(machineRoot)) {}

// Verbs without a case of their own, from eject to verifyVolume, go to commandOutcome.
ToolAnswer DiskUtilityReplay::run(const DiskUtilityCommand& command) const {
    switch (command.verb) {
        case DiskUtilityVerb::list:
            return aliasTable();
        case DiskUtilityVerb::listPlist: {
            // Without a recorded list the answer still has all four keys with empty arrays, the
            // shape of a machine without disks.
            PlistDictionary empty;
            for (const char* key : {"AllDisks", "AllDisksAndPartitions", "VolumesFromDisks", "WholeDisks"}) {
                empty.entries[key] = PlistArray{};
            }
            return {readRecording(root_ / "diskutil/list.plist").value_or(formatXmlPropertyList(empty)), "", 0};
        }
        case DiskUtilityVerb::apfsListPlist:
            return {readRecording(root_ / "diskutil/apfs-list.plist").value_or(formatXmlPropertyList(apfsListDocument())),
                    "", 0};
        case DiskUtilityVerb::infoPlist: {
            const auto identifier = identifierOf(command.target);
            // The error names the target as the user typed it, whether the disk is unknown or its
            // document could not be read.
            const auto document = identifier ? readRecording(root_ / "diskutil/info" / (*identifier + ".plist"))
                                             : std::nullopt;
            if (!document) return unknownDiskAnswer(command.target);
            return {*document, "", 0};
        }
        default:
            return commandOutcome(command);
    }
}

// Accepts an identifier, with or without its device prefix, or an absolute mount point. A name
// that looks like an identifier is settled by its document alone and is not tried as a mount
// point.
std::optional<std::string> DiskUtilityReplay::identifierOf(std::string_view target) const {
    const auto info = root_ / "diskutil/info";
    const std::string name(withoutDevicePrefix(target));
    std::error_code error;
    if (matchesDiskIdentifierPattern(name)) {
        if (std::filesystem::is_regular_file(info / (name + ".plist"), error)) return name;
        return std::nullopt;
    }
    if (!target.starts_with('/')) return std::nullopt;
    const auto mountPoint = withoutTrailingSlashes(target);
    // Each info document is opened until one names this mount point; the file's stem is the
    // identifier. Errors go into `error` and end the loop, so an absent info folder gives no match
    // instead of an exception.
    for (std::filesystem::directory_iterator it(info, error), end; !error && it != end; it.increment(error)) {
        const auto document = readPropertyListFile(it->path());
        if (document && document->dict() != nullptr && document->dict()->string("MountPoint") == mountPoint) {
            return it->path().stem().string();
        }
    }
    return std::nullopt;
}

// Lists every alias of the recorded table, even one whose info document is absent; its description
// and mount point then stay blank.
ToolAnswer DiskUtilityReplay::aliasTable() const {
    std::string out = kAliasTableHeader;
    const auto line = [&](const std::string& identifier) {
        const auto document = readPropertyListFile(root_ / "diskutil/info" / (identifier + ".plist"));
        const PlistDictionary none;
        const auto& info = document && document->dict() != nullptr ? *document->dict() : none;
        // The first non-empty text wins: volume name, then media name, then content.
        auto description = info.string("VolumeName").value_or("");
        if (description.empty()) description = info.string("MediaName").value_or("");
        if (description.empty()) description = info.string("Content").value_or("");
        out += aliasTableLine(identifier, "/dev/" + identifier, description, info.string("MountPoint").value_or(""));
    };
    for (const auto& disk : FixtureDiskAliases(root_).table().disks) {
        line(disk.alias);
        for (const auto& part : disk.partitions) line(part.alias);
    }
    return {out, "", 0};
}

// A recorded outcome is looked up before the target is rejected, so results.json can also answer
// for targets without an info document, such as a disk image file.
ToolAnswer DiskUtilityReplay::commandOutcome(const DiskUtilityCommand& command) const {
    const auto identifier = identifierOf(command.target);
    const std::string verb(verbName(command.verb));
    if (const auto text = readRecording(root_ / "diskutil/results.json")) {
        try {
            const auto outcomes = decodeJson<std::map<std::string, ToolAnswer>>(*text);
            // The resolved identifier is tried before the typed form: for /dev/disk2 that is
            // "eject disk2", then "eject /dev/disk2".
            for (const auto& key : {verb + " " + identifier.value_or(""), verb + " " + command.target}) {
                if (const auto it = outcomes.find(key); it != outcomes.end()) {
                    return it->second;
                }
            }
        } catch (const JsonDecodeError& e) {
            // Undecodable outcomes end the command with status 1; falling through to the usual
            // success would hide the broken recording.
            return {"", fmt::format("diskutil/results.json of the simulated machine is unreadable: {}\n", e.what()), 1};
        }
    }
    if (!identifier) return unknownDiskAnswer(command.target);
    return usualOutcome(command.verb, *identifier);
}

// Expects an identifier that identifierOf has accepted. eject and unmountDisk speak of the whole
// disk, so disk3s5 is reported as disk3, while mount and unmount name the volume itself.
ToolAnswer DiskUtilityReplay::usualOutcome(DiskUtilityVerb verb, const std::string& identifier) const {
    const auto document = readPropertyListFile(root_ / "diskutil/info" / (identifier + ".plist"));
    const PlistDictionary none;
    const auto& info = document && document->dict() != nullptr ? *document->dict() : none;
    auto name = info.string("VolumeName").value_or("");
    if (name.empty()) name = identifier;
    const auto whole = wholeDiskOf(identifier);
    switch (verb) {
        case DiskUtilityVerb::eject:
            return {fmt::format("Disk {} ejected\n", whole), "", 0};
        case DiskUtilityVerb::mount:
            return {fmt::format("Volume {} on {} mounted\n", name, identifier), "", 0};
        case DiskUtilityVerb::unmount:
            return {fmt::format("Volume {} on {} unmounted\n", name, identifier), "", 0};
        case DiskUtilityVerb::unmountDisk:
            return {fmt::format("Unmount of all volumes on {} was successful\n", whole), "", 0};
        case DiskUtilityVerb::mountDisk:
            return {"Volume(s) mounted successfully\n", "", 0};
        // verifyVolume ends up here, as run() has already handled the document verbs. The checker
        // command is only composed and passed on to word the answer; this function starts no
        // process.
        default: {
            const auto type = info.string("FilesystemType").value_or("");
            const VerifyTarget target{identifier, name, "/dev/r" + identifier, type};
            return verificationAnswer(target, macChecker(type, identifier), 0, "", "");
        }
    }
}

}  // namespace host
