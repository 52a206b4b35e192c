/*
 * Defines the disk error as a closed set of case structs, each carrying just the data its message
 * needs, and an error class built from one of them. The wording is made elsewhere from that data,
 * so callers can compare cases without parsing text.
 */
#pragma once
// The error of disk operations: ejecting and mounting, the benchmark, the image flasher and the
// encrypted vaults.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "VyraKit/Localization/BilingualCaseError.hpp"

namespace ferrow {

// Stands outside the error class because a class cannot name its own nested types in its base
// clause.
struct DiskOperationErrorCases {
    struct InvalidDiskIdentifier {
        std::string identifier;  // as the caller gave it
        bool operator==(const InvalidDiskIdentifier&) const = default;
    };
    struct EjectFailed {
        std::string identifier;
        std::string reason;
        bool operator==(const EjectFailed&) const = default;
    };
    struct MountFailed {
        std::string identifier;
        std::string reason;
        bool operator==(const MountFailed&) const = default;
    };
    struct UnsafeFlashTarget {
        std::vector<std::string> reasons;
        bool operator==(const UnsafeFlashTarget&) const = default;
    };
    // Plain byte counts; they are turned into readable sizes when the message is built.
    struct InsufficientDiskSpace {
        std::int64_t requiredBytes = 0;
        std::int64_t availableBytes = 0;
        bool operator==(const InsufficientDiskSpace&) const = default;
    };
    struct VaultOperationFailed {
        std::string message;  // the tool's own words
        bool operator==(const VaultOperationFailed&) const = default;
    };
    using Case = std::variant<InvalidDiskIdentifier, EjectFailed, MountFailed, UnsafeFlashTarget,
                              InsufficientDiskSpace, VaultOperationFailed>;
};

class DiskOperationError : public vyra::BilingualCaseError<DiskOperationErrorCases> {
public:
    explicit DiskOperationError(Case errorCase);
};

}  // namespace ferrow
