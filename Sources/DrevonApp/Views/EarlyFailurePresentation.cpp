/*
 * Composes the banner's heading and picks each warning's texts by language, without touching
 * widgets or state.
 */
#include "DrevonApp/Views/EarlyFailurePresentation.hpp"

#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

// The count is put into both language variants before one is chosen; three warnings give a heading
// ending in "(3)".
std::string earlyFailureHeading(std::size_t warningCount, vyra::VyraLanguage language) {
    const auto count = std::to_string(warningCount);
    return vyra::vyraText("Early Failure Prediction & Hardware Alerts (" + count + ")",
                          "Erken Arıza Tahmini ve Donanım Uyarıları (" + count + ")", std::nullopt, language);
}

// The prefix and the warning's own action are joined without a check, so an empty action leaves
// just the prefix.
EarlyFailureCardText earlyFailureCardText(const FailurePredictionAlert& warning, vyra::VyraLanguage language) {
    const bool turkish = language == vyra::VyraLanguage::tr;
    return {
        .title = turkish ? warning.titleTR : warning.titleEN,
        .detail = turkish ? warning.detailTR : warning.detailEN,
        .action = vyra::vyraText("Recommended Action: ", "Önerilen Aksiyon: ", std::nullopt, language) +
                  (turkish ? warning.actionTR : warning.actionEN),
    };
}

}  // namespace drevon::app
