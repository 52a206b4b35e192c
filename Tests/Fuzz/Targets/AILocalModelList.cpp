// A local model server's model list: the first byte picks Ollama's or LM Studio's reply shape. Every entry read
// names its server and a model, whatever the reply holds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/Cloud/VyraAILocalModelDiscovery.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    static const auto catalog = host::decodeJson<vyra::VyraAIModelCatalogDocument>(
        R"({"schemaVersion":1,"catalogVersion":"f","updatedAt":"","ttlSeconds":1,"source":"",)"
        R"("providers":[],"models":[]})");
    const bool ollama = data[0] % 2 == 0;
    const auto found =
        ollama ? vyra::ollamaModelsFromReply(body, catalog) : vyra::lmStudioModelsFromReply(body, catalog);
    const std::string_view prefix = ollama ? "ollama/" : "lmstudio/";
    for (const auto& model : found) {
        if (model.apiModelId.empty() || model.id != std::string(prefix) + model.apiModelId) std::abort();
        if (!ollama && model.sizeBytes) std::abort();
    }
    return 0;
}
