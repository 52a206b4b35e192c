#pragma once
// Catalogue documents for the AI tests: complete records as JSON, for a test to change the one key it is about.

#include <string>
#include <vector>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/Cloud/VyraAIModelCatalogDocument.hpp"

namespace testsupport {

// A remote model with every required key and no optional one.
host::Json aiModelJson(const std::string& id);
host::Json aiProviderJson(const std::string& id);
host::Json aiCatalogJson(const std::vector<host::Json>& models, const std::vector<host::Json>& providers = {});
vyra::VyraAIModelCatalogDocument aiCatalog(const std::vector<host::Json>& models,
                                           const std::vector<host::Json>& providers = {});

}  // namespace testsupport
