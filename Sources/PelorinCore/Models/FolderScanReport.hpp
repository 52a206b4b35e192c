#pragma once
// The counters of one folder rescue scan, and the items it returned in their final order.

#include <cstdint>
#include <string>
#include <vector>

#include "PelorinCore/Models/RecoverableFileItem.hpp"

namespace pelorin {

struct FolderScanReport {
    std::string folderPath;  // normalised, without a trailing "/"
    std::int64_t filesInspected = 0;
    double elapsedSeconds = 0.001;
    bool folderPermissionBlocked = false;
    bool trashBlockedByFullDiskAccess = false;
    std::int64_t documentVersionsFound = 0;
    std::int64_t editorHistoryFound = 0;
    std::int64_t hiddenAndTempFound = 0;
    std::int64_t corruptedMediaFound = 0;
    std::int64_t trashAndAutoSaveFound = 0;
    std::int64_t regularFilesFound = 0;
    std::int64_t totalItemsFound = 0;

    bool operator==(const FolderScanReport&) const = default;
};

struct FolderScanResult {
    std::vector<RecoverableFileItem> items;
    FolderScanReport report;
};

}  // namespace pelorin
