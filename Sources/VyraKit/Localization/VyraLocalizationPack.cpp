/*
 * Maps a language pack to and from a JSON object, using the same key names in both directions, so
 * a renamed key must change in both functions.
 */
#include "VyraKit/Localization/VyraLocalizationPack.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace vyra {

void toJson(host::Json& out, const VyraLocalizationPack& pack) {
    host::JsonObjectWriter{out}("code", pack.code)("nativeName", pack.nativeName)("englishName", pack.englishName)(
        "isRTL", pack.isRTL)("strings", pack.strings)("templates", pack.templates);
}

void fromJson(const host::Json& in, VyraLocalizationPack& pack) {
    // Reading into optionals lets a missing or null key stay empty until a default is chosen
    // below.
    std::optional<std::string> code;
    std::optional<std::string> nativeName;
    std::optional<std::string> englishName;
    std::optional<bool> isRTL;
    std::optional<std::map<std::string, std::string>> strings;
    std::optional<std::map<std::string, std::string>> templates;
    host::JsonObjectReader{in}("code", code)("nativeName", nativeName)("englishName", englishName)("isRTL", isRTL)(
        "strings", strings)("templates", templates);
    // Assignment starts only after all keys are read, so a decoding error leaves `pack` as it was;
    // on success every field is replaced, including those the JSON lacks.
    pack.code = code.value_or("");
    pack.nativeName = nativeName.value_or("");
    pack.englishName = englishName.value_or("");
    pack.isRTL = isRTL.value_or(false);
    pack.strings = strings.value_or(std::map<std::string, std::string>{});
    pack.templates = templates.value_or(std::map<std::string, std::string>{});
}

}  // namespace vyra
