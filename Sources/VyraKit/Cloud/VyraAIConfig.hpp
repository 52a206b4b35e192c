#pragma once
// Which chat service a request goes to: the provider, its endpoint and the model asked for.

#include <optional>
#include <string>

#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/Cloud/VyraAIProvider.hpp"

namespace vyra {

struct VyraAIConfig {
    VyraAIProvider provider = VyraAIProvider::ollamaLocal;
    std::string endpointURL;
    std::string model;

    // An absent endpoint or model is the provider's default; an empty one is kept as given.
    static VyraAIConfig make(VyraAIProvider provider, std::optional<std::string> endpointURL = std::nullopt,
                             std::optional<std::string> model = std::nullopt);

    bool operator==(const VyraAIConfig&) const = default;
};

void toJson(host::Json& out, const VyraAIConfig& value);
void fromJson(const host::Json& in, VyraAIConfig& value);

}  // namespace vyra
