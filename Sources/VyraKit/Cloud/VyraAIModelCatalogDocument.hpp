#pragma once
// The whole AI model catalogue as one JSON document, and the look-ups over it. Every look-up walks the lists in
// document order and takes the first match; nothing is sorted or checked for uniqueness.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/Cloud/VyraAIModelSpec.hpp"
#include "VyraKit/Cloud/VyraAIProviderSpec.hpp"

namespace vyra {

struct VyraAIModelCatalogDocument {
    std::int64_t schemaVersion = 0;
    std::string catalogVersion;
    std::string updatedAt;
    std::int64_t ttlSeconds = 0;
    std::string source;
    std::vector<VyraAIProviderSpec> providers;
    std::vector<VyraAIModelSpec> models;

    // The first provider whose `id` equals `id` without regard to letter case (no trimming).
    std::optional<VyraAIProviderSpec> provider(std::string_view id) const;
    // The first model whose id, API model id or one of whose aliases equals the key (trimmed, lower-cased).
    std::optional<VyraAIModelSpec> model(std::string_view idOrAlias) const;
    // The models that pass every given filter, in document order. An absent or empty text and a false flag filter
    // nothing; the recommended-for label must match exactly. (Named apart from the `models` list it walks.)
    std::vector<VyraAIModelSpec> filteredModels(const std::optional<std::string>& providerId,
                                                const std::optional<std::string>& deployment,
                                                const std::optional<std::string>& recommendedFor,
                                                bool requiringToolCalling, bool requiringVision) const;

    bool operator==(const VyraAIModelCatalogDocument&) const = default;
};

void toJson(host::Json& out, const VyraAIModelCatalogDocument& value);
void fromJson(const host::Json& in, VyraAIModelCatalogDocument& value);

}  // namespace vyra
