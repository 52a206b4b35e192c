/*
 * Declares the error for refused destinations and unusable paths as one of four cases, each
 * carrying the volumes or paths its message quotes.
 */
#pragma once
// Why a recovery destination was refused, or a path could not be used.

#include <string>
#include <variant>

#include "VyraKit/Localization/BilingualCaseError.hpp"

namespace pelorin {

struct RecoverySafetyErrorCases {
    // Brace initialisation follows the declaration order, so the source volume comes first.
    struct DestinationOnSameVolume {
        std::string sourceVolume;
        std::string destinationVolume;
        bool operator==(const DestinationOnSameVolume&) const = default;
    };
    struct DestinationInsideSourceDirectory {
        std::string source;
        std::string destination;
        bool operator==(const DestinationInsideSourceDirectory&) const = default;
    };
    struct DestinationNotWritable {
        std::string path;
        bool operator==(const DestinationNotWritable&) const = default;
    };
    struct InvalidPath {
        std::string path;
        bool operator==(const InvalidPath&) const = default;
    };
    using Case =
        std::variant<DestinationOnSameVolume, DestinationInsideSourceDirectory, DestinationNotWritable, InvalidPath>;
};

// The base exposes the nested case names, so code can write RecoverySafetyError::InvalidPath.
class RecoverySafetyError : public vyra::BilingualCaseError<RecoverySafetyErrorCases> {
public:
    // Explicit, so a bare case does not turn into an error unnoticed.
    explicit RecoverySafetyError(Case errorCase);
};

}  // namespace pelorin
