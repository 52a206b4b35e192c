#include "HostPlatform/Disks/DiskAliasesFixture.hpp"

#include <algorithm>
#include <system_error>

#include "HostPlatform/Disks/DiskAliasName.hpp"

namespace host {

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
    DiskAliasTable table;
    for (const auto& name : names) {
        if (!name.partition) {
            table.disks.push_back({name.text(), name.text(), "", true, {}, {}, {}});
            continue;
        }
        const auto whole = DiskAliasName{name.disk, std::nullopt}.text();
        if (table.disks.empty() || table.disks.back().alias != whole) table.disks.push_back({whole, whole, "", true, {}, {}, {}});
        table.disks.back().partitions.push_back({name.text(), name.text(), "", *name.partition});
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
