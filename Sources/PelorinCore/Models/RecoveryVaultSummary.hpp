#pragma once
// Counts and byte totals of the recovery vault at one moment.

#include <cstdint>

#include "HostPlatform/JsonFwd.hpp"

namespace pelorin {

struct RecoveryVaultSummary {
    std::int64_t protectedFoldersCount = 0;
    std::int64_t totalEntries = 0;
    std::int64_t deletedEntriesCount = 0;  // entries whose original is gone
    std::int64_t liveProtectedCount = 0;
    std::int64_t totalLogicalBytes = 0;
    std::int64_t deletedRetainedBytes = 0;
    std::int64_t apfsClonedCount = 0;

    bool operator==(const RecoveryVaultSummary&) const = default;
};

void toJson(host::Json& out, const RecoveryVaultSummary& value);
void fromJson(const host::Json& in, RecoveryVaultSummary& value);

}  // namespace pelorin
