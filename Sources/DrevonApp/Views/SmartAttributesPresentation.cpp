/*
 * Free functions that choose the inspector's strings and hold no state. The heading and the empty
 * texts carry both translations here and let vyraText choose, while names and explanations arrive
 * in both languages inside the item and are picked by the Turkish test. The Val/Thr line and the
 * badge word take no language at all.
 */
#include "DrevonApp/Views/SmartAttributesPresentation.hpp"

#include <algorithm>
#include <cctype>

#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

bool isTurkish(vyra::VyraLanguage language) { return language == vyra::VyraLanguage::tr; }

}  // namespace

std::string attributesHeading(std::size_t shownCount, vyra::VyraLanguage language) {
    const auto count = std::to_string(shownCount);
    return vyra::vyraText("S.M.A.R.T. Attributes Inspector (" + count + ")",
                          "S.M.A.R.T. Öznitelik Denetçisi (" + count + ")", std::nullopt, language);
}

// driveHasAttributes has to describe the drive's unfiltered list, since the filtered one is empty
// in both cases.
std::string attributesEmptyText(bool driveHasAttributes, vyra::VyraLanguage language) {
    if (driveHasAttributes) {
        return vyra::vyraText("No attributes match your current filter.", "Filtrenize uyan öznitelik bulunamadı.",
                              std::nullopt, language);
    }
    return vyra::vyraText(
        "No raw S.M.A.R.T. attributes exposed by this controller. Use Surface Scan to verify media health.",
        "Bu denetleyici ham S.M.A.R.T. tablosu paylaşmıyor. Disk yüzeyini doğrulamak için Bozuk Sektör Yüzey "
        "Taramasını kullanın.",
        std::nullopt, language);
}

// Any language other than Turkish gets the English field.
std::string attributeName(const SmartAttributeItem& item, vyra::VyraLanguage language) {
    return isTurkish(language) ? item.nameTR : item.nameEN;
}

std::string attributeExplanation(const SmartAttributeItem& item, vyra::VyraLanguage language) {
    return isTurkish(language) ? item.explanationTR : item.explanationEN;
}

// The normalized value is tested first, so a threshold on its own gives no line.
std::optional<std::string> attributeDetailLine(const SmartAttributeItem& item) {
    if (!item.normalizedValue) return std::nullopt;
    auto line = "Val " + std::to_string(*item.normalizedValue);
    if (item.threshold) line += " / Thr " + std::to_string(*item.threshold);
    return line;
}

std::string severityBadgeText(SmartAttributeSeverity severity) {
    std::string text(rawValue(severity));
    // std::toupper is undefined for negative values, so each char is taken as unsigned first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool isHighlightedSeverity(SmartAttributeSeverity severity) { return severity != SmartAttributeSeverity::ok; }

}  // namespace drevon::app
