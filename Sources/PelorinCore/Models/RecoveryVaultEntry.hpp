#pragma once
// One safety copy kept by the recovery vault: where the file was, when it was captured, and the
// name of its copy.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Models/RescueFileCategory.hpp"

namespace pelorin {

struct RecoveryVaultEntry {
    host::Uuid id;             // also names the copy
    std::string originalPath;  // standardised, as captured
    std::string protectedFolderPath;
    std::string fileName;
    std::string fileExtension;  // lower case; empty when the name has none
    RescueFileCategory category = RescueFileCategory::other;
    std::string vaultBlobName;  // the copy's name inside the copies folder
    std::int64_t byteLength = 0;
    std::chrono::system_clock::time_point originalModifiedAt;
    std::chrono::system_clock::time_point capturedAt;
    bool usedAPFSClone = false;  // the copy shares its blocks with the original

    RecoveryVaultEntry() = default;
    // A negative byteLength is stored as 0; a decoded entry keeps what it read.
    RecoveryVaultEntry(host::Uuid id, std::string originalPath, std::string protectedFolderPath, std::string fileName,
                       std::string fileExtension, RescueFileCategory category, std::string vaultBlobName,
                       std::int64_t byteLength, std::chrono::system_clock::time_point originalModifiedAt,
                       std::chrono::system_clock::time_point capturedAt, bool usedAPFSClone);

    // Looks at the file system on every call.
    bool isDeletedFromOriginalPath() const;
    // The original's path below its protected folder; the file name when it was not below it.
    std::string relativePath() const;

    bool operator==(const RecoveryVaultEntry&) const = default;
};

void toJson(host::Json& out, const RecoveryVaultEntry& value);
void fromJson(const host::Json& in, RecoveryVaultEntry& value);

}  // namespace pelorin

template <>
struct std::hash<pelorin::RecoveryVaultEntry> {
    std::size_t operator()(const pelorin::RecoveryVaultEntry& value) const;
};
