#pragma once
// What the recovery vault protects and how much it keeps.

#include <cstdint>
#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"

namespace pelorin {

struct RecoveryVaultConfig {
    // Standardised absolute paths, in the order added, without duplicates.
    std::vector<std::string> protectedFolders;
    // Budget for the copies of files whose original is gone; copies of live files never count.
    std::int64_t maxVaultBytes = 2'147'483'648;     // 2 GiB
    std::int64_t maxSingleFileBytes = 262'144'000;  // 250 MiB; a larger file is not captured
    std::int64_t maxRevisionsPerFile = 3;
    bool autoWatchEnabled = true;

    bool operator==(const RecoveryVaultConfig&) const = default;
};

void toJson(host::Json& out, const RecoveryVaultConfig& value);
void fromJson(const host::Json& in, RecoveryVaultConfig& value);

}  // namespace pelorin
