#pragma once

#include <map>
#include <string>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

// The JSON form of a language pack file. Every key may be missing or null (read as empty); a key
// of the wrong type fails the whole pack. All six keys are written.
struct VyraLocalizationPack {
    std::string code;
    std::string nativeName;
    std::string englishName;
    bool isRTL = false;
    // Plain translations, keyed by a stable key or by the English text.
    std::map<std::string, std::string> strings;
    // English patterns with numbered placeholders ({0}, {1}, …) and their translations.
    std::map<std::string, std::string> templates;
};

void toJson(host::Json& out, const VyraLocalizationPack& pack);
void fromJson(const host::Json& in, VyraLocalizationPack& pack);

}  // namespace vyra
