// Matching platform locale tags to the supported languages.
#include <algorithm>
#include "HostPlatform/UnicodeText.hpp"

#include "VyraKit/Localization/SystemPreferredLanguages.hpp"
#include "VyraKit/Localization/TextNormalization.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {
namespace {

// substr shortens the prefix length to the text's own, so a text shorter than the prefix compares
// unequal instead of throwing.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The dash keeps longer codes apart: "no-no" belongs to "no", but "nov" does not.
bool isOrStartsWith(std::string_view tag, std::string_view language) {
    return tag == language || startsWith(tag, std::string(language) + "-");
}

// Skips empty subtags at the front, so "-de-at" gives "de"; a tag made only of dashes comes back
// whole and matches nothing.
std::string_view primarySubtag(std::string_view tag) {
    std::size_t pos = 0;
    while (pos < tag.size()) {
        const std::size_t dash = std::min(tag.find('-', pos), tag.size());
        if (dash > pos) return tag.substr(pos, dash - pos);
        pos = dash + 1;
    }
    return tag;
}

}  // namespace

std::optional<VyraLanguage> VyraLanguage::match(std::string_view rawTag) {
    std::string tag = host::trimmingWhitespaceAndNewlines(rawTag);
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (tag.empty()) return std::nullopt;

    // The whole tag is tried first, so "zh_hant" or "PT-pt" is settled before the family rules
    // below.
    for (const VyraLanguage language : allCases()) {
        if (equalsIgnoringAsciiCase(language.rawValue(), tag)) return language;
    }

    const std::string lower = lowercasedAscii(tag);
    if (isOrStartsWith(lower, "zh")) {
        // Either the script or one of these regions selects Traditional: "zh-HK" gives zhHant,
        // while "zh-SG" and plain "zh" give zhHans.
        for (const std::string_view traditional : {"hant", "-tw", "-hk", "-mo"}) {
            if (contains(lower, traditional)) return VyraLanguage(zhHant);
        }
        return VyraLanguage(zhHans);
    }
    // Plain "pt" and regions other than Portugal, such as "pt-AO", go to Brazilian Portuguese.
    if (isOrStartsWith(lower, "pt")) return VyraLanguage(startsWith(lower, "pt-pt") ? ptPT : ptBR);
    for (const std::string_view norwegian : {"no", "nb", "nn"}) {
        if (isOrStartsWith(lower, norwegian)) return VyraLanguage(nb);
    }

    const std::string_view primary = primarySubtag(lower);
    // "iw" and "in" are the older codes for Hebrew and Indonesian, which some platforms still
    // report.
    if (primary == "iw") return VyraLanguage(he);
    if (primary == "in") return VyraLanguage(id);
    for (const VyraLanguage language : allCases()) {
        if (lowercasedAscii(language.rawValue()) == primary) return language;
    }
    return std::nullopt;
}

VyraLanguage VyraLanguage::resolve(const std::vector<std::string>& tags) {
    // An unsupported tag is skipped rather than ending the search: {"eo", "fr_CA"} gives French.
    for (const auto& tag : tags) {
        if (const auto language = match(tag)) return *language;
    }
    return en;
}

VyraLanguage VyraLanguage::systemResolved() { return resolve(systemPreferredLanguages()); }

}  // namespace vyra
