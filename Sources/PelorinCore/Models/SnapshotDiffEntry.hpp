#pragma once
// One file that differs between a folder inside a mounted snapshot and the same folder on the
// live volume.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Models/RescueFileCategory.hpp"

namespace pelorin {

struct SnapshotDiffEntry {
    // Raw values equal the case names.
    enum class DiffStatus { deletedFromLive, modifiedInLive };

    host::Uuid id;
    std::string snapshotID;
    std::string relativePath;
    std::string snapshotFilePath;
    std::string liveFilePath;  // the path the file has, or had, on the live volume
    std::int64_t fileSize = 0;
    std::optional<std::chrono::system_clock::time_point> modifiedAt;
    DiffStatus status = DiffStatus::deletedFromLive;
    RescueFileCategory category = RescueFileCategory::other;

    SnapshotDiffEntry() = default;
    // A negative fileSize is stored as 0; a decoded entry keeps what it read.
    SnapshotDiffEntry(host::Uuid id, std::string snapshotID, std::string relativePath, std::string snapshotFilePath,
                      std::string liveFilePath, std::int64_t fileSize,
                      std::optional<std::chrono::system_clock::time_point> modifiedAt, DiffStatus status,
                      RescueFileCategory category);

    bool operator==(const SnapshotDiffEntry&) const = default;
};

std::string_view rawValue(SnapshotDiffEntry::DiffStatus status);
std::optional<SnapshotDiffEntry::DiffStatus> fromRawValue(host::Tag<SnapshotDiffEntry::DiffStatus>,
                                                          std::string_view raw);

void toJson(host::Json& out, const SnapshotDiffEntry& value);
void fromJson(const host::Json& in, SnapshotDiffEntry& value);

}  // namespace pelorin

template <>
struct std::hash<pelorin::SnapshotDiffEntry> {
    std::size_t operator()(const pelorin::SnapshotDiffEntry& value) const;
};
