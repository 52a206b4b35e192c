/*
 * Translates a provider record to and from JSON through one shared key list, and holds the single
 * test for "local" that provider and model records both use.
 */
#include "VyraKit/Cloud/VyraAIProviderSpec.hpp"

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace vyra {
namespace {

// A new field must be listed here to reach JSON in either direction.
template <class Coder, class Record>
void providerMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("name", v.name)("shortName", v.shortName)("deployment", v.deployment)("apiFormat", v.apiFormat)(
        "defaultBaseUrl", v.defaultBaseUrl)("chatPath", v.chatPath)("modelsPath", v.modelsPath)("authType", v.authType)(
        "authHeader", v.authHeader)("requiresApiKey", v.requiresApiKey)("apiKeyPrefix", v.apiKeyPrefix)(
        "website", v.website)("apiKeyUrl", v.apiKeyUrl)("docsUrl", v.docsUrl)("status", v.status)(
        "accentColor", v.accentColor)("sortOrder", v.sortOrder)("description", v.description);
}

}  // namespace

// Only letter case is forgiven: "Local" passes, while " local" and an empty string do not, and so
// count as not local.
bool isLocalDeployment(const std::string& deployment) { return host::lowercased(deployment) == "local"; }

bool VyraAIProviderSpec::isLocal() const { return isLocalDeployment(deployment); }

void toJson(host::Json& out, const VyraAIProviderSpec& v) { providerMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, VyraAIProviderSpec& v) { providerMembers(host::JsonObjectReader{in}, v); }

}  // namespace vyra
