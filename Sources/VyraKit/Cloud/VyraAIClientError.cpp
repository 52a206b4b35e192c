/*
 * Turns each reason the AI chat client can fail into a Turkish and English text pair, which the
 * base class gets as a function pointer together with the case.
 */
#include "VyraKit/Cloud/VyraAIClientError.hpp"

#include <fmt/format.h>

namespace vyra {
namespace {

using E = VyraAIClientError;

BilingualText describeCase(const E::InvalidEndpoint&) {
    return {"Invalid AI endpoint URL.", "Geçersiz AI uç noktası adresi."};
}

BilingualText describeCase(const E::MissingAPIKey&) {
    return {"API key or Brantovel credit token is required for this provider.",
            "Bu sağlayıcı için API anahtarı veya Brantovel kredi jetonu gereklidir."};
}

BilingualText describeCase(const E::EmptyResponse&) {
    return {"Provider returned an empty response.", "Sağlayıcı boş yanıt döndürdü."};
}

// The status and message are joined once and used for both languages: status 429 with message
// "slow down" reads "HTTP 429: slow down" in either.
BilingualText describeCase(const E::HttpError& c) {
    auto text = fmt::format("HTTP {}: {}", c.statusCode, c.message);
    return {text, text, false};
}

// std::visit needs an overload for each alternative, so a new case without its describeCase does
// not compile.
BilingualText describe(const E::Case& errorCase) {
    return std::visit([](const auto& c) { return describeCase(c); }, errorCase);
}

}  // namespace

VyraAIClientError::VyraAIClientError(Case errorCase) : BilingualCaseError(std::move(errorCase), &describe) {}

}  // namespace vyra
