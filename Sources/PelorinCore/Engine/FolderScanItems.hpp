#pragma once
// The items a folder rescue walk makes of one file it keeps, one kind of find each.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "PelorinCore/Models/RecoverableFileItem.hpp"

namespace pelorin::FolderScanItems {

using TimePoint = std::chrono::system_clock::time_point;

struct WalkedFile {
    std::string path;  // normalised
    std::string name;
    std::string extensionLower;
    std::string relativePath;  // below the scanned folder
    std::int64_t size = 0;
    std::optional<TimePoint> modifiedAt;
};

// `folderName` is the last component of the scanned folder, not of the file's own parent.
RecoverableFileItem hiddenFile(const WalkedFile& file, const std::string& folderName);
RecoverableFileItem tempOrBackupFile(const WalkedFile& file, const std::string& folderName);
RecoverableFileItem damagedMedia(const WalkedFile& file, std::string description);
RecoverableFileItem existingFile(const WalkedFile& file);

// "20240501-1015" for a dated version, "v" and its position (from 1) for one without a date.
std::string revisionLabel(const std::optional<TimePoint>& date, std::int64_t number);
RecoverableFileItem revision(const WalkedFile& file, const std::string& storedPath, std::int64_t size,
                             const std::optional<TimePoint>& date, const std::string& label);

}  // namespace pelorin::FolderScanItems
