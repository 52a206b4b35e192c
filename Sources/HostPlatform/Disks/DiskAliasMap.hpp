#pragma once
// The shared record of which alias each disk got during this boot session, and the rule that hands
// out aliases: disk0 for the disk that holds "/", the next free number for every other disk the first
// time it is seen. Numbers are never taken back within a session, so a removed disk keeps its alias.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"

namespace host {

// What tells one disk from another: its kernel name, its device number and its world-wide name or
// serial number (for a disk image, its backing file). A different disk in the same slot is a new disk.
struct DiskIdentity {
    std::string kernelName;
    std::string deviceNumber;
    std::string uniqueId;

    bool operator==(const DiskIdentity&) const = default;
};

struct DiskAliasRecord {
    std::int64_t number = 0;  // the N of diskN
    std::string kernelName;
    std::string deviceNumber;
    std::string uniqueId;

    DiskIdentity identity() const { return {kernelName, deviceNumber, uniqueId}; }
};

struct DiskAliasMap {
    std::string bootSession;  // the kernel's boot id; a map of an earlier boot is started afresh
    std::vector<DiskAliasRecord> disks;

    const DiskAliasRecord* find(const DiskIdentity& identity) const;
};

void toJson(Json& out, const DiskAliasRecord& value);
void fromJson(const Json& in, DiskAliasRecord& value);
void toJson(Json& out, const DiskAliasMap& value);
void fromJson(const Json& in, DiskAliasMap& value);

// Gives every present disk a record (in the order given, which is the order they were first seen)
// and the boot disk number 0. Records of disks that are gone stay.
DiskAliasMap assignDiskAliases(DiskAliasMap map, const std::vector<DiskIdentity>& present,
                               const std::optional<DiskIdentity>& bootDisk);

}  // namespace host
