#include "HostPlatform/Disks/DiskAliasesFixture.hpp"

#include <algorithm>
#include <map>
#include <system_error>

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/PropertyList.hpp"

namespace host {
namespace {

// machine.json may record the kernel's name of an identifier ("kernelNames": {"disk0": "vda"}) for a recorded
// Linux machine; an identifier without one is its own node, as on a recorded Mac.
std::map<std::string, std::string> recordedKernelNames(const std::filesystem::path& root) {
    std::map<std::string, std::string> names;
    const auto text = readFileIfExists(root / "machine.json");
    if (!text) return names;
    try {
        const auto machine = parseJson(*text);
        if (!machine.is_object() || !machine.contains("kernelNames")) return names;
        for (const auto& [alias, name] : machine.at("kernelNames").items()) {
            if (name.is_string()) names[alias] = name.get<std::string>();
        }
    } catch (const std::exception&) {
        names.clear();
    }
    return names;
}

// Whether the machine recorded the whole disk as an attached disk image.
bool isDiskImage(const std::filesystem::path& machineRoot, const std::string& alias) {
    const auto document = readPropertyListFile(machineRoot / "diskutil" / "info" / (alias + ".plist"));
    const auto* info = document ? document->dict() : nullptr;
    return info != nullptr && info->string("BusProtocol") == "Disk Image";
}

}  // namespace

FixtureDiskAliases::FixtureDiskAliases(std::filesystem::path machineRoot) : root_(std::move(machineRoot)) {}

// A disk image has the kernel name a real host gives it, that of the loop device it is attached to (the first
// image loop0, the next loop1, …, a partition loop0p1), so whatever tells an image from a drive by that name
// tells it here too. A drive's device is the recorded image under its alias, so its alias is its name.
DiskAliasTable FixtureDiskAliases::table() {
    std::vector<DiskAliasName> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root_ / "diskutil" / "info", error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().extension() != ".plist") continue;
        if (const auto name = parseDiskAlias(it->path().stem().string())) names.push_back(*name);
    }
    std::sort(names.begin(), names.end(), [](const DiskAliasName& a, const DiskAliasName& b) {
        return std::pair{a.disk, a.partition.value_or(0)} < std::pair{b.disk, b.partition.value_or(0)};
    });
    const auto kernelNames = recordedKernelNames(root_);
    const auto kernelNameOf = [&](const std::string& alias) {
        const auto it = kernelNames.find(alias);
        return it != kernelNames.end() ? it->second : alias;
    };
    DiskAliasTable table;
    int images = 0;
    const auto addDisk = [&](const std::string& alias) {
        const auto kernelName = kernelNames.contains(alias) || !isDiskImage(root_, alias)
                                    ? kernelNameOf(alias)
                                    : "loop" + std::to_string(images++);
        table.disks.push_back({alias, kernelName, "", true, {}, {}, {}});
    };
    for (const auto& name : names) {
        const auto whole = DiskAliasName{name.disk, std::nullopt}.text();
        if (table.disks.empty() || table.disks.back().alias != whole) addDisk(whole);
        if (!name.partition) continue;
        auto& disk = table.disks.back();
        const auto kernelName = disk.kernelName == whole || kernelNames.contains(name.text())
                                    ? kernelNameOf(name.text())
                                    : disk.kernelName + "p" + std::to_string(*name.partition);
        disk.partitions.push_back({name.text(), kernelName, "", *name.partition});
    }
    return table;
}

std::optional<ResolvedDevice> FixtureDiskAliases::resolveDevicePath(std::string_view path) {
    auto name = std::string(withoutDevicePrefix(path));
    // A disk image named by its loop device is opened as its alias.
    if (path.starts_with("/dev/") && !matchesDiskIdentifierPattern(name)) {
        if (const auto alias = table().aliasOf(name)) name = *alias;
    }
    if (!path.starts_with("/dev/") || !matchesDiskIdentifierPattern(name)) {
        return ResolvedDevice{std::filesystem::path(path), std::nullopt};
    }
    const auto image = root_ / "images" / (name + ".img");
    std::error_code error;
    if (!std::filesystem::is_regular_file(image, error)) return std::nullopt;
    return ResolvedDevice{image, std::nullopt};
}

}  // namespace host
