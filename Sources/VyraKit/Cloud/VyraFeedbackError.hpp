#pragma once
// Why feedback was not sent, described in the interface language in effect.

#include <cstdint>
#include <string>
#include <variant>

#include "VyraKit/Localization/BilingualCaseError.hpp"

namespace vyra {

// The feedback service's host as the network-failure text names it, whatever base URL is in use.
inline constexpr const char* vyraFeedbackHost = "feedback.brantovel.com";

struct VyraFeedbackErrorCases {
    struct TooManyScreenshots {
        std::int64_t max = 0;
        bool operator==(const TooManyScreenshots&) const = default;
    };
    struct ScreenshotTooLarge {
        std::int64_t maxMB = 0;
        bool operator==(const ScreenshotTooLarge&) const = default;
    };
    struct ServerRejected {
        std::string message;
        bool operator==(const ServerRejected&) const = default;
    };
    struct NetworkFailure {
        std::string detail;
        bool operator==(const NetworkFailure&) const = default;
    };
    struct InvalidEndpoint {
        bool operator==(const InvalidEndpoint&) const = default;
    };
    // A server reached over plain http from another machine: the note and the address would travel readable.
    struct InsecureEndpoint {
        std::string address;
        bool operator==(const InsecureEndpoint&) const = default;
    };
    struct InvalidEmail {
        bool operator==(const InvalidEmail&) const = default;
    };
    struct MessageTooShort {
        bool operator==(const MessageTooShort&) const = default;
    };
    using Case = std::variant<TooManyScreenshots, ScreenshotTooLarge, ServerRejected, NetworkFailure, InvalidEndpoint,
                              InsecureEndpoint, InvalidEmail, MessageTooShort>;
};

class VyraFeedbackError : public BilingualCaseError<VyraFeedbackErrorCases> {
public:
    explicit VyraFeedbackError(Case errorCase);
};

}  // namespace vyra
