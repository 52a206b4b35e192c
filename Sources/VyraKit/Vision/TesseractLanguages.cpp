/*
 * Builds the plus-joined language string that Tesseract's Init takes from a list of language
 * codes. Each code is lower-cased and looked up in a fixed table, first together with its script
 * or region, then by its language alone; a code found neither way goes through unchanged. Nothing
 * here checks whether the data for a name is installed.
 */
#include "VyraKit/Vision/TesseractLanguages.hpp"

#include <utility>

#include "VyraKit/Localization/TextNormalization.hpp"

namespace vyra {
namespace {

// Language tags (lower case) to Tesseract's trained-data names; scripts first, since they decide the Chinese data.
constexpr std::pair<std::string_view, std::string_view> languageNames[] = {
    {"zh-hans", "chi_sim"}, {"zh-cn", "chi_sim"}, {"zh-hant", "chi_tra"}, {"zh-tw", "chi_tra"},
    {"zh-hk", "chi_tra"},   {"zh", "chi_sim"},    {"ar", "ara"},         {"az", "aze"},
    {"bg", "bul"},          {"ca", "cat"},        {"cs", "ces"},         {"da", "dan"},
    {"de", "deu"},          {"el", "ell"},        {"en", "eng"},         {"es", "spa"},
    {"fa", "fas"},          {"fi", "fin"},        {"fr", "fra"},         {"he", "heb"},
    {"hi", "hin"},          {"hr", "hrv"},        {"hu", "hun"},         {"id", "ind"},
    {"it", "ita"},          {"ja", "jpn"},        {"ko", "kor"},         {"ms", "msa"},
    {"nb", "nor"},          {"no", "nor"},        {"nl", "nld"},         {"pl", "pol"},
    {"pt", "por"},          {"ro", "ron"},        {"ru", "rus"},         {"sk", "slk"},
    {"sv", "swe"},          {"th", "tha"},        {"tr", "tur"},         {"uk", "ukr"},
    {"vi", "vie"},
};

// No name in the table is empty, so an empty result can only mean that the tag was not found.
std::string_view find(std::string_view tag) {
    for (const auto& [code, name] : languageNames) {
        if (code == tag) return name;
    }
    return {};
}

std::string tesseractName(const std::string& code) {
    const auto tag = lowercasedAscii(code);
    const auto separator = tag.find_first_of("-_");
    if (separator != std::string::npos) {
        // Keeps at most two parts: "zh-Hant-TW" is cut to "zh-hant" and gives "chi_tra". Without a
        // second separator `script` is npos and substr keeps the whole tag, so "en-us" is tried,
        // missed, and then found as "en".
        const auto script = tag.find_first_of("-_", separator + 1);
        if (const auto name = find(std::string_view(tag).substr(0, script)); !name.empty()) return std::string(name);
        if (const auto name = find(std::string_view(tag).substr(0, separator)); !name.empty()) return std::string(name);
    } else if (const auto name = find(tag); !name.empty()) {
        return std::string(name);
    }
    // The code as it was given, not the lower-cased tag, since trained-data names are file names
    // and their case can matter.
    return code;
}

}  // namespace

std::string tesseractLanguages(const std::vector<std::string>& codes) {
    std::string names;
    for (const auto& code : codes) {
        if (!names.empty()) names += '+';
        names += tesseractName(code);
    }
    return names.empty() ? "eng" : names;
}

}  // namespace vyra
