#pragma once
// One provider of AI models as the catalogue describes it: how its API is reached and what it asks of the user.

#include <cstdint>
#include <string>

#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/Cloud/VyraAILocalizedText.hpp"

namespace vyra {

struct VyraAIProviderSpec {
    std::string id;
    std::string name;
    std::string shortName;
    std::string deployment;
    std::string apiFormat;
    std::string defaultBaseUrl;
    std::string chatPath;
    std::string modelsPath;
    std::string authType;
    std::string authHeader;
    bool requiresApiKey = false;
    std::string apiKeyPrefix;
    std::string website;
    std::string apiKeyUrl;
    std::string docsUrl;
    std::string status;
    std::string accentColor;
    std::int64_t sortOrder = 0;
    VyraAILocalizedText description;

    // Runs on the user's own machine: `deployment` is "local" in any letter case, untrimmed.
    bool isLocal() const;
    bool operator==(const VyraAIProviderSpec&) const = default;
};

// "local" in any letter case, nothing around it.
bool isLocalDeployment(const std::string& deployment);

void toJson(host::Json& out, const VyraAIProviderSpec& value);
void fromJson(const host::Json& in, VyraAIProviderSpec& value);

}  // namespace vyra
