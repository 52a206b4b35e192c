#pragma once
// What the model registry knows about the catalogue document it holds: where it came from, its entity tag and
// when the catalogue service was last asked. Kept as its own JSON file beside the cached document.

#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

enum class VyraAICatalogOrigin { remote, localCache, bundled };

std::string_view rawValue(VyraAICatalogOrigin origin);
std::optional<VyraAICatalogOrigin> fromRawValue(host::Tag<VyraAICatalogOrigin>, std::string_view raw);

struct VyraAIModelSyncMeta {
    std::optional<std::string> etag;
    std::optional<std::string> lastSyncedAt;  // ISO-8601 times
    std::optional<std::string> lastCheckedAt;
    std::string sourceUrl;
    std::optional<std::string> catalogVersion;
    VyraAICatalogOrigin origin = VyraAICatalogOrigin::bundled;

    bool operator==(const VyraAIModelSyncMeta&) const = default;
};

void toJson(host::Json& out, const VyraAIModelSyncMeta& value);
void fromJson(const host::Json& in, VyraAIModelSyncMeta& value);

}  // namespace vyra
