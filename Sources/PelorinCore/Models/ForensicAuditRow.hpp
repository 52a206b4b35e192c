#pragma once
// One recovered file as the audit page of a recovery batch lists it.

#include <cstdint>
#include <string>

#include "PelorinCore/Models/RescueFileCategory.hpp"
#include "PelorinCore/Models/RescueIntegrity.hpp"

namespace pelorin {

struct ForensicAuditRow {
    std::string displayName;
    std::string originalPath;  // a path, or a description of where the file came from
    RescueFileCategory category = RescueFileCategory::other;
    RescueIntegrity integrity = RescueIntegrity::partial;
    std::int64_t writtenBytes = 0;
    std::string sha256;  // lower-case hexadecimal digest of the copy; empty when none was computed
    std::string destinationPath;
};

}  // namespace pelorin
