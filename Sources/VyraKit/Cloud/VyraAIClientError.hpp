#pragma once
// Why the AI chat client got no reply text, described in the interface language in effect.

#include <cstdint>
#include <string>
#include <variant>

#include "VyraKit/Localization/BilingualCaseError.hpp"

namespace vyra {

struct VyraAIClientErrorCases {
    struct InvalidEndpoint {
        bool operator==(const InvalidEndpoint&) const = default;
    };
    struct MissingAPIKey {
        bool operator==(const MissingAPIKey&) const = default;
    };
    struct EmptyResponse {
        bool operator==(const EmptyResponse&) const = default;
    };
    // The message is the start of the reply body, shown as it is in every language.
    struct HttpError {
        std::int64_t statusCode = 0;
        std::string message;
        bool operator==(const HttpError&) const = default;
    };
    using Case = std::variant<InvalidEndpoint, MissingAPIKey, EmptyResponse, HttpError>;
};

class VyraAIClientError : public BilingualCaseError<VyraAIClientErrorCases> {
public:
    explicit VyraAIClientError(Case errorCase);
};

}  // namespace vyra
