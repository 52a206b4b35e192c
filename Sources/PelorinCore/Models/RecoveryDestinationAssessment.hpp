#pragma once
// Whether a folder may receive files recovered from a source, with the facts the finding rests on.

#include <cstdint>
#include <optional>
#include <string>

namespace pelorin {

struct RecoveryDestinationAssessment {
    bool isSafe = false;
    std::optional<std::uint64_t> sourceDeviceID;       // file-system number; absent when unreadable
    std::optional<std::uint64_t> destinationDeviceID;  // of the destination's nearest existing ancestor
    // The source's volume (else its standardised path); "/dev/diskN" when the destination lives on the
    // physical drive being scanned.
    std::string sourceMountPoint;
    std::string destinationMountPoint;
    std::optional<std::string> warningEN;  // both absent exactly when safe
    std::optional<std::string> warningTR;

    bool operator==(const RecoveryDestinationAssessment&) const = default;
};

}  // namespace pelorin
