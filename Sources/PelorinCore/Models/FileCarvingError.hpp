#pragma once
// Why a source could not be opened for a read-only scan, and the carving engines' own failures.

#include <cstdint>
#include <string>
#include <variant>

#include "VyraKit/Localization/BilingualCaseError.hpp"

namespace pelorin {

struct FileCarvingErrorCases {
    struct CannotOpenSource {
        std::string path;
        std::int32_t errnoValue = 0;
        bool operator==(const CannotOpenSource&) const = default;
    };
    struct EmptySource {
        std::string path;
        bool operator==(const EmptySource&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    using Case = std::variant<CannotOpenSource, EmptySource, Cancelled>;
};

class FileCarvingError : public vyra::BilingualCaseError<FileCarvingErrorCases> {
public:
    explicit FileCarvingError(Case errorCase);
};

}  // namespace pelorin
