/*
 * Asks the two local model servers for their model lists and turns the replies into one list of
 * discovered models. A ServerKind holds what differs between the servers, so a single reader,
 * modelsFromReply, serves both the probes and the two public reply functions. Each entry is looked
 * up in the catalogue the registry currently holds. The probes run one after the other, and a
 * server that is down or answers badly leaves the other's models in place.
 */
#include "VyraKit/Cloud/VyraAILocalModelDiscovery.hpp"

#include <cmath>
#include <exception>
#include <limits>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/Cloud/VyraAIModelRegistry.hpp"
#include "VyraKit/Cloud/VyraServiceAddress.hpp"

namespace vyra {
namespace {

constexpr double probeTimeoutSeconds = 1.4;
constexpr std::size_t modelListLimitBytes = 1024 * 1024;

// The suffix marks a model's origin in its display name, and is used only when the catalogue has
// no match to supply a name.
struct ServerKind {
    std::string_view providerId;
    std::string_view listKey;
    std::string_view nameKey;
    std::string_view displaySuffix;
    bool reportsSize;
};

constexpr ServerKind ollama{"ollama", "models", "name", " (Ollama)", true};
constexpr ServerKind lmStudio{"lmstudio", "data", "id", " (LM Studio)", false};

// The list of a reply, when the reply is an object whose list holds objects only.
std::optional<host::Json> listOf(std::string_view body, std::string_view key) {
    // A body that is not JSON counts as having no list, so the decoding error never reaches the
    // callers.
    try {
        auto reply = host::parseJson(body);
        if (!reply.is_object()) return std::nullopt;
        const auto list = reply.find(key);
        if (list == reply.end() || !list->is_array()) return std::nullopt;
        // One element that is not an object rejects the whole list: {"models": [{"name": "a"}, 3]}
        // gives nothing, not "a". The reader can then call find on each element without checking.
        for (const auto& element : *list) {
            if (!element.is_object()) return std::nullopt;
        }
        return std::move(*list);
    } catch (const host::JsonDecodeError&) {
        return std::nullopt;
    }
}

// A size in bytes with any fraction cut off; absent unless it is a number a 64-bit count can hold.
std::optional<std::int64_t> sizeOf(const host::Json& element) {
    const auto size = element.find("size");
    if (size == element.end() || !size->is_number()) return std::nullopt;
    // Whole numbers stay out of the double path, which would round sizes above 2^53.
    if (size->is_number_integer()) {
        // An unsigned value above 2^63 - 1 would turn negative in the signed count, so it is
        // reported as absent.
        if (size->is_number_unsigned() &&
            size->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return size->get<std::int64_t>();
    }
    // Truncation goes towards zero: 1234.9 becomes 1234.
    const double value = std::trunc(size->get<double>());
    constexpr double limit = 9223372036854775808.0;  // 2^63
    // The bounds are uneven on purpose: 2^63 is one past the largest 64-bit count, while -2^63
    // still fits. Casting a value outside them would be undefined behaviour.
    if (!std::isfinite(value) || value >= limit || value < -limit) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// For a model "m" from Ollama with no catalogue match, the id is "ollama/m", the API model id "m"
// and the display name "m (Ollama)".
std::vector<VyraAIDiscoveredLocalModel> modelsFromReply(std::string_view body, const ServerKind& server,
                                                        const VyraAIModelCatalogDocument& catalog) {
    std::vector<VyraAIDiscoveredLocalModel> found;
    const auto list = listOf(body, server.listKey);
    if (!list) return found;
    const std::string prefix = std::string(server.providerId) + "/";
    for (const auto& element : *list) {
        const auto name = element.find(server.nameKey);
        // Unlike a wrong element type, a missing, non-text or empty name skips just this entry.
        if (name == element.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) continue;
        const auto& modelName = name->get_ref<const std::string&>();
        // The prefixed id is tried first, so an entry for this very server wins over one that
        // shares only the bare name.
        auto match = catalog.model(prefix + modelName);
        if (!match) match = catalog.model(modelName);
        // Braced values are evaluated left to right, so the display name is read from match before
        // the last value moves it away. Keep that move last.
        found.push_back({prefix + modelName, std::string(server.providerId), modelName,
                         match ? match->displayName : modelName + std::string(server.displaySuffix),
                         server.reportsSize ? sizeOf(element) : std::nullopt, std::move(match)});
    }
    return found;
}

}  // namespace

std::vector<VyraAIDiscoveredLocalModel> ollamaModelsFromReply(std::string_view body,
                                                              const VyraAIModelCatalogDocument& catalog) {
    return modelsFromReply(body, ollama, catalog);
}

std::vector<VyraAIDiscoveredLocalModel> lmStudioModelsFromReply(std::string_view body,
                                                                const VyraAIModelCatalogDocument& catalog) {
    return modelsFromReply(body, lmStudio, catalog);
}

std::vector<VyraAIDiscoveredLocalModel> VyraAIModelRegistry::discoverLocalModels(std::string_view ollamaBaseURL,
                                                                                 std::string_view lmStudioBaseURL) {
    const auto catalog = loadCurrent().document;
    std::vector<VyraAIDiscoveredLocalModel> found;
    // The paths are added to the base address as given. The store's LM Studio address already ends
    // in "/v1", so that probe asks for "/v1/models".
    const std::pair<std::string, const ServerKind*> probes[] = {
        {trimmingSlashes(ollamaBaseURL) + "/api/tags", &ollama},
        {trimmingSlashes(lmStudioBaseURL) + "/models", &lmStudio},
    };
    for (const auto& [address, server] : probes) {
        if (!parsesAsURL(address)) continue;
        VyraHttpResponse response;
        // A refused connection or a timeout is the normal sign that the server is not running, so
        // the loop just goes on to the next one.
        try {
            response = session_->send({"GET", address, {}, {}, probeTimeoutSeconds, modelListLimitBytes});
        } catch (const std::exception&) {
            continue;
        }
        if (response.status < 200 || response.status > 299) continue;
        auto models = modelsFromReply(response.body, *server, catalog);
        // Ollama's models come before LM Studio's, each group in the order its server listed them.
        found.insert(found.end(), std::make_move_iterator(models.begin()), std::make_move_iterator(models.end()));
    }
    return found;
}

}  // namespace vyra
