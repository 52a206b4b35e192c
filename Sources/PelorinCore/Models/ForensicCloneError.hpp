/*
 * Describes the failures of a forensic image copy as small comparable records in one variant,
 * which the error class hands to its bilingual base.
 */
#pragma once
// Why a forensic image could not be written or resumed.

#include <cstdint>
#include <string>
#include <variant>

#include "VyraKit/Localization/BilingualCaseError.hpp"

namespace pelorin {

struct ForensicCloneErrorCases {
    struct WriteFailed {
        std::string path;
        // An errno value; it is put into words in both languages when the error is described.
        std::int32_t errnoValue = 0;
        bool operator==(const WriteFailed&) const = default;
    };
    struct InvalidMapFile {
        std::string path;
        bool operator==(const InvalidMapFile&) const = default;
    };
    using Case = std::variant<WriteFailed, InvalidMapFile>;
};

class ForensicCloneError : public vyra::BilingualCaseError<ForensicCloneErrorCases> {
public:
    explicit ForensicCloneError(Case errorCase);
};

}  // namespace pelorin
