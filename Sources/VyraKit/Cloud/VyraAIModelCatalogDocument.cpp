/*
 * Looks up providers and models in the catalogue by walking its lists, and maps the document to
 * and from JSON. The look-ups return copies, so a result stays valid after the document is
 * replaced. Text comparisons lower-case both sides, except for the recommended-for label.
 */
#include "VyraKit/Cloud/VyraAIModelCatalogDocument.hpp"

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace vyra {
namespace {

// Used for both writing and reading, so a member added here is covered in both directions.
template <class Coder, class Record>
void documentMembers(Coder&& coder, Record& v) {
    coder("schemaVersion", v.schemaVersion)("catalogVersion", v.catalogVersion)("updatedAt", v.updatedAt)(
        "ttlSeconds", v.ttlSeconds)("source", v.source)("providers", v.providers)("models", v.models);
}

bool equalIgnoringCase(std::string_view a, std::string_view b) { return host::lowercased(a) == host::lowercased(b); }

// Must be checked before a filter is dereferenced; filteredModels relies on it for each optional
// text.
bool isGiven(const std::optional<std::string>& filter) { return filter && !filter->empty(); }

// The key must already be lower-cased, since only the model's own texts are lowered here.
bool answersTo(const VyraAIModelSpec& model, const std::string& key) {
    if (host::lowercased(model.id) == key || host::lowercased(model.apiModelId) == key) return true;
    return std::any_of(model.aliases.begin(), model.aliases.end(),
                       [&](const std::string& alias) { return host::lowercased(alias) == key; });
}

}  // namespace

std::optional<VyraAIProviderSpec> VyraAIModelCatalogDocument::provider(std::string_view id) const {
    for (const auto& candidate : providers) {
        if (equalIgnoringCase(candidate.id, id)) return candidate;
    }
    return std::nullopt;
}

// Each model is tried on all its names before the next one, so an earlier model's alias "x" wins
// over a later model whose id is "x".
std::optional<VyraAIModelSpec> VyraAIModelCatalogDocument::model(std::string_view idOrAlias) const {
    const auto key = host::lowercased(host::trimmingWhitespaceAndNewlines(idOrAlias));
    // Without this, a blank search would match a model that has an empty id, API model id or
    // alias.
    if (key.empty()) return std::nullopt;
    for (const auto& candidate : models) {
        if (answersTo(candidate, key)) return candidate;
    }
    return std::nullopt;
}

// The filters combine with "and": a provider and requiringVision together give only that
// provider's models with vision. With no filter given, the whole list is copied.
std::vector<VyraAIModelSpec> VyraAIModelCatalogDocument::filteredModels(const std::optional<std::string>& providerId,
                                                                 const std::optional<std::string>& deployment,
                                                                 const std::optional<std::string>& recommendedFor,
                                                                 bool requiringToolCalling,
                                                                 bool requiringVision) const {
    std::vector<VyraAIModelSpec> found;
    for (const auto& candidate : models) {
        if (isGiven(providerId) && !equalIgnoringCase(candidate.providerId, *providerId)) continue;
        if (isGiven(deployment) && !equalIgnoringCase(candidate.deployment, *deployment)) continue;
        // The label is compared as written, so "Chat" does not find a model labelled "chat".
        if (isGiven(recommendedFor) && std::find(candidate.recommendedFor.begin(), candidate.recommendedFor.end(),
                                                 *recommendedFor) == candidate.recommendedFor.end()) {
            continue;
        }
        if (requiringToolCalling && !candidate.capabilities.toolCalling) continue;
        if (requiringVision && !candidate.capabilities.vision) continue;
        found.push_back(candidate);
    }
    return found;
}

void toJson(host::Json& out, const VyraAIModelCatalogDocument& v) { documentMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, VyraAIModelCatalogDocument& v) { documentMembers(host::JsonObjectReader{in}, v); }

}  // namespace vyra
