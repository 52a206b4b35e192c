#pragma once
// The record of which alias each disk got during this boot session, and the rule that hands out
// aliases: disk0 for the disk that holds "/", diskN for every other disk with N the kernel's sequence
// number of that disk (so every user and process agrees without sharing anything), or, on kernels
// without one, the next free number the first time the disk is seen. Numbers are never taken back
// within a session, so a removed disk keeps its alias; the record also keeps when each disk was first
// seen and when it was first seen gone, so a kernel name used by several disks in turn can be traced.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"

namespace host {

// What tells one disk from another: its kernel name, its device number, its world-wide name or
// serial number (for a disk image, its backing file) and the kernel's sequence number where it has
// one. A different disk in the same slot is a new disk; so is a disk attached anew.
struct DiskIdentity {
    std::string kernelName;
    std::string deviceNumber;
    std::string uniqueId;
    std::optional<std::uint64_t> diskSequence;

    // Where the kernel numbers its attaches, the device and that number are the disk: a disk image's
    // backing file may be renamed or vanish (a FUSE backing that died) while the attach stays, so its path
    // only tells disks apart on kernels without the number.
    bool operator==(const DiskIdentity& other) const;
};

struct DiskAliasRecord {
    std::int64_t number = 0;  // the N of diskN
    std::string kernelName;
    std::string deviceNumber;
    std::string uniqueId;
    std::optional<std::uint64_t> diskSequence;
    std::optional<std::chrono::system_clock::time_point> appeared;  // first seen present
    std::optional<std::chrono::system_clock::time_point> removed;   // first seen gone; none while present

    DiskIdentity identity() const { return {kernelName, deviceNumber, uniqueId, diskSequence}; }
    bool operator==(const DiskAliasRecord&) const = default;
};

struct DiskAliasMap {
    std::string bootSession;  // the kernel's boot id; a map of an earlier boot is started afresh
    std::vector<DiskAliasRecord> disks;

    const DiskAliasRecord* find(const DiskIdentity& identity) const;
    bool operator==(const DiskAliasMap&) const = default;
};

void toJson(Json& out, const DiskAliasRecord& value);
void fromJson(const Json& in, DiskAliasRecord& value);
void toJson(Json& out, const DiskAliasMap& value);
void fromJson(const Json& in, DiskAliasMap& value);

// For each of `records`, whether a record of the same disk is among `in` (one search each, not a pass over `in`).
std::vector<bool> recordedIn(const std::vector<DiskAliasRecord>& records, const std::vector<DiskAliasRecord>& in);

// Gives every present disk a record (disks without a sequence number in the order given, which is
// the order they were first seen) and the boot disk number 0, and marks at `now` the disks that
// appeared and those that are gone. Records of disks that are gone stay.
DiskAliasMap assignDiskAliases(DiskAliasMap map, const std::vector<DiskIdentity>& present,
                               const std::optional<DiskIdentity>& bootDisk,
                               std::chrono::system_clock::time_point now);

}  // namespace host
