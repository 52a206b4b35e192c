/*
 * Declares a search error that is either a bad hex query, kept for the message, or an empty one.
 */
#pragma once
// Why a raw pattern search could not start.

#include <string>
#include <variant>

#include "VyraKit/Localization/BilingualCaseError.hpp"

namespace pelorin {

// A separate struct, because the base template needs the cases before the error class is complete.
struct RawPatternSearchErrorCases {
    struct InvalidHexPattern {
        std::string query;  // trimmed
        bool operator==(const InvalidHexPattern&) const = default;
    };
    struct EmptyPattern {
        bool operator==(const EmptyPattern&) const = default;
    };
    using Case = std::variant<InvalidHexPattern, EmptyPattern>;
};

class RawPatternSearchError : public vyra::BilingualCaseError<RawPatternSearchErrorCases> {
public:
    explicit RawPatternSearchError(Case errorCase);
};

}  // namespace pelorin
