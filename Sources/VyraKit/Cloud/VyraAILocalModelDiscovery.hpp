#pragma once
// Reading the model lists of the two local model servers a user may run, Ollama ("/api/tags") and LM Studio
// ("/models"), into discovered models matched with the catalogue. A reply of any other shape contributes nothing.

#include <string_view>
#include <vector>

#include "VyraKit/Cloud/VyraAIModelCatalogSnapshot.hpp"

namespace vyra {

std::vector<VyraAIDiscoveredLocalModel> ollamaModelsFromReply(std::string_view body,
                                                              const VyraAIModelCatalogDocument& catalog);
std::vector<VyraAIDiscoveredLocalModel> lmStudioModelsFromReply(std::string_view body,
                                                                const VyraAIModelCatalogDocument& catalog);

}  // namespace vyra
