#include "HostPlatform/Disks/DiskAliasesFixture.hpp"

#include <algorithm>
#include <map>
#include <system_error>

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"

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

}  // namespace

FixtureDiskAliases::FixtureDiskAliases(std::filesystem::path machineRoot) : root_(std::move(machineRoot)) {}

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
    for (const auto& name : names) {
        if (!name.partition) {
            table.disks.push_back({name.text(), kernelNameOf(name.text()), "", true, {}, {}, {}});
            continue;
        }
        const auto whole = DiskAliasName{name.disk, std::nullopt}.text();
        if (table.disks.empty() || table.disks.back().alias != whole) {
            table.disks.push_back({whole, kernelNameOf(whole), "", true, {}, {}, {}});
        }
        table.disks.back().partitions.push_back({name.text(), kernelNameOf(name.text()), "", *name.partition});
    }
    return table;
}

std::optional<ResolvedDevice> FixtureDiskAliases::resolveDevicePath(std::string_view path) {
    const auto name = withoutDevicePrefix(path);
    if (!path.starts_with("/dev/") || !matchesDiskIdentifierPattern(name)) {
        return ResolvedDevice{std::filesystem::path(path), std::nullopt};
    }
    const auto image = root_ / "images" / (std::string(name) + ".img");
    std::error_code error;
    if (!std::filesystem::is_regular_file(image, error)) return std::nullopt;
    return ResolvedDevice{image, std::nullopt};
}

}  // namespace host
