#pragma once
// The outcome of copying a batch of recoverable items to a destination folder.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelorin {

struct RecoveryBatchResult {
    std::string destinationDirectory;
    std::int64_t recoveredCount = 0;
    std::int64_t skippedCount = 0;
    std::int64_t failedCount = 0;
    std::int64_t totalRecoveredBytes = 0;
    std::optional<std::string> manifestPath;
    std::optional<std::string> htmlReportPath;
    std::vector<std::string> errors;

    bool operator==(const RecoveryBatchResult&) const = default;
};

}  // namespace pelorin
