#include "DrevonApp/App/MountTableChange.hpp"

#include <algorithm>
#include <string>
#include <tuple>

namespace drevon::app {

namespace {

using MountKey = std::tuple<std::string, std::string, std::string, std::string>;

// Sorted, duplicates kept: the same file system mounted twice at one place is two mounts.
std::vector<MountKey> mountKeys(const std::vector<host::MountEntry>& table) {
    std::vector<MountKey> keys;
    keys.reserve(table.size());
    for (const auto& entry : table) keys.emplace_back(entry.mountPoint, entry.deviceNumber, entry.root, entry.source);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Whether `left` holds a mount that `right` does not and that `counts` takes.
bool hasMountMissingFrom(const std::vector<MountKey>& left, const std::vector<MountKey>& right,
                         const std::vector<host::MountEntry>& leftTable, const MountFilter& counts) {
    std::vector<MountKey> missing;
    std::set_difference(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(missing));
    return std::ranges::any_of(leftTable, [&](const host::MountEntry& entry) {
        const MountKey key{entry.mountPoint, entry.deviceNumber, entry.root, entry.source};
        return std::ranges::binary_search(missing, key) && counts(entry);
    });
}

}  // namespace

MountTableChange compareMountTables(const std::vector<host::MountEntry>& before,
                                    const std::vector<host::MountEntry>& after, const MountFilter& counts) {
    const auto old = mountKeys(before);
    const auto now = mountKeys(after);
    return {.mounted = hasMountMissingFrom(now, old, after, counts),
            .unmounted = hasMountMissingFrom(old, now, before, counts)};
}

}  // namespace drevon::app
