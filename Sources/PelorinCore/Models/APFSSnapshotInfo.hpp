#pragma once
// One APFS local snapshot of a mounted volume.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "HostPlatform/JsonFwd.hpp"

namespace pelorin {

struct APFSSnapshotInfo {
    std::string id;  // the snapshot's name as the system lists it
    std::string volumeMountPoint;
    std::string timestampLabel;  // the date-and-time part of the name, else the whole name
    std::optional<std::chrono::system_clock::time_point> createdAt;
    std::string kindLabel;  // English

    bool operator==(const APFSSnapshotInfo&) const = default;
};

void toJson(host::Json& out, const APFSSnapshotInfo& value);
void fromJson(const host::Json& in, APFSSnapshotInfo& value);

}  // namespace pelorin

template <>
struct std::hash<pelorin::APFSSnapshotInfo> {
    std::size_t operator()(const pelorin::APFSSnapshotInfo& value) const;
};
