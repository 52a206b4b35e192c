#pragma once
// How the Apple NAND card presents the flash and controller facts of an internal SSD: its header chips, up to six
// value cells and its footer.

#include <optional>
#include <string>
#include <vector>

#include "DrevonApp/Views/TelemetryPresentation.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"

namespace drevon::app {

std::string nandCardTitle(vyra::VyraLanguage language);
// Inline encryption and controller class, each when known.
std::vector<TelemetryChip> nandHeaderChips(const AppleNANDArchitecture& nand);
// Vendor and cell type always; channels, page size, block ratio and controller when known.
std::vector<TelemetryCell> nandCells(const AppleNANDArchitecture& nand, vyra::VyraLanguage language);
// The die code and, when known, the end-of-life block budget; none without a die code.
std::optional<std::string> nandFooter(const AppleNANDArchitecture& nand, vyra::VyraLanguage language);

}  // namespace drevon::app
