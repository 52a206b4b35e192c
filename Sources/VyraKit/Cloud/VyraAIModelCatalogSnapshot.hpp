#pragma once
// Models found on the user's local model servers, and a catalogue handed on together with its sync record and
// those models.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VyraKit/Cloud/VyraAIModelCatalogDocument.hpp"
#include "VyraKit/Cloud/VyraAIModelSyncMeta.hpp"

namespace vyra {

struct VyraAIDiscoveredLocalModel {
    std::string id;          // kind of server, "/", name: unique among the discovered models
    std::string providerId;  // "ollama" or "lmstudio"
    std::string apiModelId;
    std::string displayName;
    std::optional<std::int64_t> sizeBytes;
    std::optional<VyraAIModelSpec> catalogMatch;

    bool operator==(const VyraAIDiscoveredLocalModel&) const = default;
};

struct VyraAIModelCatalogSnapshot {
    VyraAIModelCatalogDocument document;
    VyraAIModelSyncMeta meta;
    std::vector<VyraAIDiscoveredLocalModel> discoveredLocalModels;

    bool operator==(const VyraAIModelCatalogSnapshot&) const = default;
};

}  // namespace vyra
