#include "DrevonApp/App/MountTableChange.hpp"

#include <algorithm>
#include <iterator>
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

std::vector<std::string_view> sortedLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    std::ranges::sort(lines);
    return lines;
}

// The mounts of the lines of `left` that `right` does not hold.
std::vector<host::MountEntry> mountsOfLinesMissingFrom(const std::vector<std::string_view>& left,
                                                       const std::vector<std::string_view>& right) {
    std::vector<std::string_view> missing;
    std::ranges::set_difference(left, right, std::back_inserter(missing));
    std::string text;
    for (const auto line : missing) text.append(line).push_back('\n');
    return host::parseMountInfo(text);
}

}  // namespace

MountTableChange compareMountTableTexts(std::string_view before, std::string_view after, const MountFilter& counts) {
    if (before == after) return {};
    const auto old = sortedLines(before);
    const auto now = sortedLines(after);
    // A mount's line holds its own number, so a line gone and one come are a remount at most, which the mounts'
    // comparison tells apart.
    return compareMountTables(mountsOfLinesMissingFrom(old, now), mountsOfLinesMissingFrom(now, old), counts);
}

MountTableChange compareMountTables(const std::vector<host::MountEntry>& before,
                                    const std::vector<host::MountEntry>& after, const MountFilter& counts) {
    const auto old = mountKeys(before);
    const auto now = mountKeys(after);
    return {.mounted = hasMountMissingFrom(now, old, after, counts),
            .unmounted = hasMountMissingFrom(old, now, before, counts)};
}

}  // namespace drevon::app
