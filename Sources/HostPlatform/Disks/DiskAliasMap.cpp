#include "HostPlatform/Disks/DiskAliasMap.hpp"

#include <algorithm>
#include <set>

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

}  // namespace

const DiskAliasRecord* DiskAliasMap::find(const DiskIdentity& identity) const {
    for (const auto& record : disks) {
        if (record.identity() == identity) return &record;
    }
    return nullptr;
}

void toJson(Json& out, const DiskAliasRecord& value) {
    JsonObjectWriter{out}("number", value.number)("kernelName", value.kernelName)("deviceNumber", value.deviceNumber)(
        "uniqueId", value.uniqueId);
}

void fromJson(const Json& in, DiskAliasRecord& value) {
    JsonObjectReader{in}("number", value.number)("kernelName", value.kernelName)("deviceNumber", value.deviceNumber)(
        "uniqueId", value.uniqueId);
    if (value.number < 0) throw JsonDecodeError("number: a disk number cannot be negative");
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
                               const std::optional<DiskIdentity>& bootDisk) {
    auto& records = map.disks;
    if (bootDisk) {
        // Only the boot disk may be disk0: another holder (left by a map whose boot disk was not known
        // or not the same) moves to a free number.
        for (auto& record : records) {
            if (record.number == 0 && record.identity() != *bootDisk) record.number = lowestFreeNumber(records);
        }
        if (auto* record = findMutable(records, *bootDisk)) {
            record->number = 0;
        } else {
            records.push_back({0, bootDisk->kernelName, bootDisk->deviceNumber, bootDisk->uniqueId});
        }
    }
    for (const auto& identity : present) {
        if (findMutable(records, identity) == nullptr) {
            records.push_back({lowestFreeNumber(records), identity.kernelName, identity.deviceNumber, identity.uniqueId});
        }
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const DiskAliasRecord& a, const DiskAliasRecord& b) { return a.number < b.number; });
    return map;
}

}  // namespace host
