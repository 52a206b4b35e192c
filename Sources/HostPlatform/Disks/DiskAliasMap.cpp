#include "HostPlatform/Disks/DiskAliasMap.hpp"

#include <algorithm>
#include <set>

#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace host {
namespace {

std::int64_t lowestFreeNumber(const std::vector<DiskAliasRecord>& records) {
    std::set<std::int64_t> taken;
    for (const auto& record : records) taken.insert(record.number);
    std::int64_t number = 1;  // 0 belongs to the boot disk, even while it is unknown
    while (taken.contains(number)) ++number;
    return number;
}

DiskAliasRecord* findMutable(std::vector<DiskAliasRecord>& records, const DiskIdentity& identity) {
    for (auto& record : records) {
        if (record.identity() == identity) return &record;
    }
    return nullptr;
}

// Hands `number` to `keeper`: another record holding it (one numbered before the rule that gives
// the number to `keeper` applied) moves to a free number.
void claimNumber(std::vector<DiskAliasRecord>& records, std::int64_t number, const DiskIdentity& keeper) {
    for (auto& record : records) {
        if (record.number == number && record.identity() != keeper) record.number = lowestFreeNumber(records);
    }
}

DiskAliasRecord recordOf(std::int64_t number, const DiskIdentity& identity, std::chrono::system_clock::time_point now) {
    return {number, identity.kernelName, identity.deviceNumber, identity.uniqueId, identity.diskSequence, now, {}};
}

// Arrivals are compared with kernel lines a fraction of a second apart (a disk swapped within a second), so
// they are kept to the millisecond.
std::optional<std::string> momentText(const std::optional<std::chrono::system_clock::time_point>& time) {
    return time ? std::optional(iso8601::formatMillis(*time)) : std::nullopt;
}

std::optional<std::chrono::system_clock::time_point> momentOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto time = iso8601::parseMillis(*text);
    if (!time) throw JsonDecodeError("invalid date \"" + *text + "\"");
    return time;
}

}  // namespace

bool DiskIdentity::operator==(const DiskIdentity& other) const {
    if (kernelName != other.kernelName || deviceNumber != other.deviceNumber) return false;
    if (diskSequence && other.diskSequence) return *diskSequence == *other.diskSequence;
    return uniqueId == other.uniqueId && diskSequence == other.diskSequence;
}

const DiskAliasRecord* DiskAliasMap::find(const DiskIdentity& identity) const {
    for (const auto& record : disks) {
        if (record.identity() == identity) return &record;
    }
    return nullptr;
}

void toJson(Json& out, const DiskAliasRecord& value) {
    JsonObjectWriter{out}("number", value.number)("kernelName", value.kernelName)("deviceNumber", value.deviceNumber)(
        "uniqueId", value.uniqueId)("diskSequence", value.diskSequence)("appeared", momentText(value.appeared))(
        "removed", momentText(value.removed));
}

void fromJson(const Json& in, DiskAliasRecord& value) {
    std::optional<std::string> appeared, removed;
    JsonObjectReader{in}("number", value.number)("kernelName", value.kernelName)("deviceNumber", value.deviceNumber)(
        "uniqueId", value.uniqueId)("diskSequence", value.diskSequence)("appeared", appeared)("removed", removed);
    if (value.number < 0) throw JsonDecodeError("number: a disk number cannot be negative");
    value.appeared = momentOf(appeared);
    value.removed = momentOf(removed);
}

void toJson(Json& out, const DiskAliasMap& value) {
    JsonObjectWriter{out}("bootSession", value.bootSession)("disks", value.disks);
}

void fromJson(const Json& in, DiskAliasMap& value) {
    JsonObjectReader{in}("bootSession", value.bootSession)("disks", value.disks);
    std::set<std::int64_t> numbers;
    for (const auto& record : value.disks) {
        if (!numbers.insert(record.number).second) throw JsonDecodeError("disks: a disk number is given twice");
    }
}

DiskAliasMap assignDiskAliases(DiskAliasMap map, const std::vector<DiskIdentity>& present,
                               const std::optional<DiskIdentity>& bootDisk, std::chrono::system_clock::time_point now) {
    auto& records = map.disks;
    if (bootDisk) {
        // Only the boot disk may be disk0, also when a map whose boot disk was not known gave 0 away.
        claimNumber(records, 0, *bootDisk);
        if (auto* record = findMutable(records, *bootDisk)) {
            record->number = 0;
        } else {
            records.push_back(recordOf(0, *bootDisk, now));
        }
    }
    for (const auto& identity : present) {
        if (findMutable(records, identity) != nullptr) continue;
        if (identity.diskSequence) {
            const auto number = static_cast<std::int64_t>(*identity.diskSequence);
            claimNumber(records, number, identity);
            records.push_back(recordOf(number, identity, now));
        } else {
            records.push_back(recordOf(lowestFreeNumber(records), identity, now));
        }
    }
    for (auto& record : records) {
        const auto identity = record.identity();
        const bool here = (bootDisk && identity == *bootDisk) ||
                          std::find(present.begin(), present.end(), identity) != present.end();
        if (here) {
            record.removed.reset();
        } else if (!record.removed) {
            record.removed = now;
        }
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const DiskAliasRecord& a, const DiskAliasRecord& b) { return a.number < b.number; });
    return map;
}

}  // namespace host
