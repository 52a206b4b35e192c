#pragma once
// Short catalogue texts in Turkish and English. Only the Turkish interface language picks the Turkish side; every
// other language reads English. An empty side gives way to the other.

#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {

struct VyraAILocalizedText {
    std::string tr;
    std::string en;

    std::string resolved(VyraLanguage language) const;
    bool operator==(const VyraAILocalizedText&) const = default;
};

struct VyraAILocalizedList {
    std::vector<std::string> tr;
    std::vector<std::string> en;

    std::vector<std::string> resolved(VyraLanguage language) const;
    bool operator==(const VyraAILocalizedList&) const = default;
};

void toJson(host::Json& out, const VyraAILocalizedText& value);
void fromJson(const host::Json& in, VyraAILocalizedText& value);
void toJson(host::Json& out, const VyraAILocalizedList& value);
void fromJson(const host::Json& in, VyraAILocalizedList& value);

}  // namespace vyra
