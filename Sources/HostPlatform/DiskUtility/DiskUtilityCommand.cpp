/*
 * Recognizes the accepted command lines and turns them into a verb with its target. The fixed
 * document forms are compared word for word, and the verbs that take a disk are looked up in one
 * table, which verbName reads in the other direction. The target is passed on as typed; whether
 * such a disk exists is not decided here.
 */
#include "HostPlatform/DiskUtility/DiskUtilityCommand.hpp"

#include <utility>

namespace host {
namespace {

// A verb added here is both parsed and named; one left out is rejected by the parser and has an
// empty name.
constexpr std::pair<DiskUtilityVerb, std::string_view> kTargetVerbs[] = {
    {DiskUtilityVerb::eject, "eject"},           {DiskUtilityVerb::mount, "mount"},
    {DiskUtilityVerb::unmount, "unmount"},       {DiskUtilityVerb::unmountDisk, "unmountDisk"},
    {DiskUtilityVerb::mountDisk, "mountDisk"},   {DiskUtilityVerb::verifyVolume, "verifyVolume"},
};

}  // namespace

const char* const kDiskUtilityUsage =
    "Usage: diskutil list [-plist]\n"
    "       diskutil info -plist <disk>\n"
    "       diskutil apfs list -plist\n"
    "       diskutil eject | mount | unmount | unmountDisk | mountDisk | verifyVolume <disk>\n"
    "<disk> is an identifier (disk2, disk2s1, /dev/disk2, /dev/rdisk2s1), a device (sdb, /dev/sdb1) or a mount\n"
    "point; verifyVolume also takes a disk image file.\n";

std::optional<DiskUtilityCommand> parseDiskUtilityCommand(const std::vector<std::string>& arguments) {
    // The count is compared first, so extra words fail the match and the indexing stays in range.
    const auto is = [&](std::initializer_list<std::string_view> words) {
        if (arguments.size() != words.size()) return false;
        std::size_t i = 0;
        for (const auto word : words) {
            if (arguments[i++] != word) return false;
        }
        return true;
    };
    if (is({"list"})) return DiskUtilityCommand{DiskUtilityVerb::list, ""};
    if (is({"list", "-plist"})) return DiskUtilityCommand{DiskUtilityVerb::listPlist, ""};
    if (is({"apfs", "list", "-plist"})) return DiskUtilityCommand{DiskUtilityVerb::apfsListPlist, ""};
    if (arguments.size() == 3 && arguments[0] == "info" && arguments[1] == "-plist" && !arguments[2].empty()) {
        return DiskUtilityCommand{DiskUtilityVerb::infoPlist, arguments[2]};
    }
    // "list -plist" also has two words but has already returned above. An empty target is refused.
    if (arguments.size() == 2 && !arguments[1].empty()) {
        for (const auto& [verb, name] : kTargetVerbs) {
            if (arguments[0] == name) return DiskUtilityCommand{verb, arguments[1]};
        }
    }
    return std::nullopt;
}

std::string_view verbName(DiskUtilityVerb verb) {
    for (const auto& [v, name] : kTargetVerbs) {
        if (v == verb) return name;
    }
    return {};
}

}  // namespace host
