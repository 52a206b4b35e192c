#pragma once
// The chat services the kit's AI client can talk to, with where each is reached by default and which model it
// is asked for when the caller names none.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

enum class VyraAIProvider { ollamaLocal, openAI, brantovelCredits };

// The case name, also the provider's `id` and its JSON form.
std::string_view rawValue(VyraAIProvider provider);
// Exactly one of the three case names, letter case included.
std::optional<VyraAIProvider> fromRawValue(host::Tag<VyraAIProvider>, std::string_view raw);
const std::array<VyraAIProvider, 3>& allCases(host::Tag<VyraAIProvider>);
inline std::string_view id(VyraAIProvider provider) { return rawValue(provider); }

// In the interface language in effect at the moment of the call.
std::string displayName(VyraAIProvider provider);
std::string_view defaultEndpoint(VyraAIProvider provider);
std::string_view defaultModel(VyraAIProvider provider);

}  // namespace vyra
