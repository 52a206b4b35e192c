#pragma once
// One file that a rescue engine can recover, whatever engine found it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Models/FileByteExtent.hpp"
#include "PelorinCore/Models/RescueFileCategory.hpp"
#include "PelorinCore/Models/RescueIntegrity.hpp"
#include "PelorinCore/Models/RescueSourceKind.hpp"

namespace pelorin {

struct RecoverableFileItem {
    host::Uuid id;
    std::string displayName;
    std::string fileExtension;  // without the leading dot
    RescueFileCategory category = RescueFileCategory::other;
    RescueSourceKind sourceKind = RescueSourceKind::rawCarve;
    // A raw device node, a disk image, or the item's own file for file-level rescues.
    std::string sourcePath;
    std::optional<std::string> relativeOriginalPath;
    std::uint64_t byteOffset = 0;
    std::int64_t byteLength = 0;
    // Absent when the content is the single run of byteLength bytes at byteOffset.
    std::optional<std::vector<FileByteExtent>> extents;
    RescueIntegrity integrity = RescueIntegrity::partial;
    std::optional<std::string> sha256;
    std::optional<std::chrono::system_clock::time_point> modifiedAt;
    std::string notes;

    RecoverableFileItem() = default;
    // A negative byteLength is stored as 0; a decoded item keeps what it read.
    RecoverableFileItem(host::Uuid id, std::string displayName, std::string fileExtension, RescueFileCategory category,
                        RescueSourceKind sourceKind, std::string sourcePath,
                        std::optional<std::string> relativeOriginalPath, std::uint64_t byteOffset,
                        std::int64_t byteLength, std::optional<std::vector<FileByteExtent>> extents,
                        RescueIntegrity integrity, std::optional<std::string> sha256,
                        std::optional<std::chrono::system_clock::time_point> modifiedAt, std::string notes);

    bool operator==(const RecoverableFileItem&) const = default;
};

void toJson(host::Json& out, const RecoverableFileItem& value);
void fromJson(const host::Json& in, RecoverableFileItem& value);

}  // namespace pelorin

template <>
struct std::hash<pelorin::RecoverableFileItem> {
    std::size_t operator()(const pelorin::RecoverableFileItem& value) const;
};
