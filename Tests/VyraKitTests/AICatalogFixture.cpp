/*
 * Builds catalogue records as JSON with fixed values, then wraps them in a document. A test
 * changes a key in a model or provider record, passes the records to aiCatalogJson, or lets
 * aiCatalog decode the result into the typed document. Nothing is shared between calls, so
 * changing one record leaves the others alone.
 */
#include "AICatalogFixture.hpp"

namespace testsupport {

// The id also becomes apiModelId and part of the display name: "m1" gives "Model m1". The provider
// is fixed to "openai", so a test that needs the two to match creates its provider with that id.
host::Json aiModelJson(const std::string& id) {
    const host::Json bilingualList = {{"tr", host::Json::array()}, {"en", host::Json::array()}};
    // All flags start false, so a test switches on just the capability it is about. This agrees
    // with the empty reasoningEffortLevels below.
    host::Json capabilities = host::Json::object();
    for (const char* flag : {"toolCalling", "parallelToolCalling", "vision", "reasoning", "structuredOutputs",
                             "jsonMode", "streaming", "systemPrompt", "promptCaching", "webSearch", "computerUse",
                             "codeExecution", "pdfInput", "audioInput", "audioOutput"}) {
        capabilities[flag] = false;
    }
    return {{"id", id},
            {"providerId", "openai"},
            {"apiModelId", id},
            {"aliases", host::Json::array()},
            {"displayName", "Model " + id},
            {"family", "family"},
            {"vendor", "vendor"},
            {"tier", "standard"},
            {"deployment", "cloud"},
            {"status", "active"},
            {"contextWindow", 128000},
            {"maxOutputTokens", 16384},
            {"defaultMaxOutputTokens", 4096},
            {"defaultTemperature", 0.7},
            {"supportsTemperature", true},
            {"usesMaxCompletionTokens", false},
            {"modalities", {{"input", {"text"}}, {"output", {"text"}}}},
            {"capabilities", capabilities},
            {"reasoningEffortLevels", host::Json::array()},
            {"recommendedFor", host::Json::array()},
            {"tags", host::Json::array()},
            {"sortOrder", 1},
            {"summary", {{"tr", "Özet"}, {"en", "Summary"}}},
            {"strengths", bilingualList},
            {"limitations", bilingualList}};
}

// Sort order is 1 here and in each model, so a test about ordering has to set its own values.
host::Json aiProviderJson(const std::string& id) {
    return {{"id", id},
            {"name", "Provider " + id},
            {"shortName", id},
            {"deployment", "cloud"},
            {"apiFormat", "openai-chat"},
            {"defaultBaseUrl", "https://api.example.test"},
            {"chatPath", "/v1/chat/completions"},
            {"modelsPath", "/v1/models"},
            {"authType", "bearer"},
            {"authHeader", "Authorization"},
            {"requiresApiKey", true},
            {"apiKeyPrefix", "sk-"},
            {"website", "https://example.test"},
            {"apiKeyUrl", "https://example.test/keys"},
            {"docsUrl", "https://example.test/docs"},
            {"status", "active"},
            {"accentColor", "#10A37F"},
            {"sortOrder", 1},
            {"description", {{"tr", "Açıklama"}, {"en", "Description"}}}};
}

host::Json aiCatalogJson(const std::vector<host::Json>& models, const std::vector<host::Json>& providers) {
    // An empty vector is written as an explicit empty array, so both keys are present as lists
    // even when no providers are passed.
    return {{"schemaVersion", 1},
            {"catalogVersion", "2026.12.1"},
            {"updatedAt", "2026-12-01T00:00:00Z"},
            {"ttlSeconds", 3600},
            {"source", "https://catalog.example.test"},
            {"providers", providers.empty() ? host::Json::array() : host::Json(providers)},
            {"models", models.empty() ? host::Json::array() : host::Json(models)}};
}

vyra::VyraAIModelCatalogDocument aiCatalog(const std::vector<host::Json>& models,
                                           const std::vector<host::Json>& providers) {
    vyra::VyraAIModelCatalogDocument document;
    // Goes through the JSON decoder instead of filling fields directly, so a changed key takes
    // effect as it would in a decoded catalogue.
    host::decodeValue(aiCatalogJson(models, providers), document);
    return document;
}

}  // namespace testsupport
