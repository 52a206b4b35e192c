#pragma once
// The texts and looks of the S.M.A.R.T. attribute inspector: its heading, its empty texts and each row's name,
// explanation, Val/Thr line and badges.

#include <optional>
#include <string>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

// Counts the attributes left after filtering.
std::string attributesHeading(std::size_t shownCount, vyra::VyraLanguage language);
// Why the list is empty: nothing passed the filter, or the drive reported no attribute at all.
std::string attributesEmptyText(bool driveHasAttributes, vyra::VyraLanguage language);

std::string attributeName(const SmartAttributeItem& item, vyra::VyraLanguage language);
std::string attributeExplanation(const SmartAttributeItem& item, vyra::VyraLanguage language);
// "Val 100 / Thr 10", "Val 100"; none without a normalized value.
std::optional<std::string> attributeDetailLine(const SmartAttributeItem& item);
// The same upper-case word in every language.
std::string severityBadgeText(SmartAttributeSeverity severity);
// Every severity but ok stands out from the list.
bool isHighlightedSeverity(SmartAttributeSeverity severity);

}  // namespace drevon::app
