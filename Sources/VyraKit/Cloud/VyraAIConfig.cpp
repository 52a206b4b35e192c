/*
 * Fills in a chat configuration from a provider's defaults and carries it to and from JSON under
 * three fixed keys.
 */
#include "VyraKit/Cloud/VyraAIConfig.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace vyra {

VyraAIConfig VyraAIConfig::make(VyraAIProvider provider, std::optional<std::string> endpointURL,
                                std::optional<std::string> model) {
    // The values follow the member order; endpoint and model are both strings, so swapping them
    // would still compile.
    return {provider, endpointURL ? std::move(*endpointURL) : std::string(defaultEndpoint(provider)),
            model ? std::move(*model) : std::string(defaultModel(provider))};
}

void toJson(host::Json& out, const VyraAIConfig& value) {
    host::JsonObjectWriter{out}("provider", value.provider)("endpointURL", value.endpointURL)("model", value.model);
}

// The keys must match those toJson writes, or a saved configuration does not read back.
void fromJson(const host::Json& in, VyraAIConfig& value) {
    host::JsonObjectReader{in}("provider", value.provider)("endpointURL", value.endpointURL)("model", value.model);
}

}  // namespace vyra
