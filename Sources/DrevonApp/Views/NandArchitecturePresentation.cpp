/*
 * Turns the flash and controller facts of an Apple internal SSD into display text for a card:
 * title, header chips, value cells and footer. The functions keep no state and can be called in
 * any order. A count below one or an empty string counts as unknown, and its chip, cell or text
 * part is left out rather than shown as a zero or a blank. Helpers in the unnamed namespace
 * compose the cell values that join two facts.
 */
#include "DrevonApp/Views/NandArchitecturePresentation.hpp"

#include <fmt/format.h>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

// A die count below one drops the second factor: 8 channels with 0 dies read "8 Channels", with 16
// dies "8 Channels × 16 Dies". The caller has already checked the channel count.
std::string arrayText(const AppleNANDArchitecture& nand, vyra::VyraLanguage language) {
    const auto channels = nand.channelCount;
    const auto dies = nand.totalDieCount;
    if (dies < 1)
        return studioText(fmt::format("{} Channels", channels), fmt::format("{} Kanal", channels), language);
    return studioText(fmt::format("{} Channels × {} Dies", channels, dies),
                         fmt::format("{} Kanal × {} Die", channels, dies), language);
}

// Sizes arrive in bytes and are shown in KiB: a page of 16384 with a preferred I/O of 1048576
// reads "16 KiB · 1024 KiB I/O".
std::string pageText(const AppleNANDArchitecture& nand) {
    auto text = fmt::format("{} KiB", nand.pageSizeBytes / 1024);
    if (nand.preferredIOSizeBytes >= 1) text += fmt::format(" · {} KiB I/O", nand.preferredIOSizeBytes / 1024);
    return text;
}

std::string controllerText(const AppleNANDArchitecture& nand) {
    std::string text;
    if (!nand.chipID.empty()) text = "Chip " + nand.chipID;
    // The separator depends on whether a chip ID came first, so a firmware version on its own
    // starts with "MSP " and not with a dangling dot.
    if (!nand.mspFirmwareVersion.empty()) text += (text.empty() ? "MSP " : " · MSP ") + nand.mspFirmwareVersion;
    return text;
}

}  // namespace

std::string nandCardTitle(vyra::VyraLanguage language) {
    return studioText("Apple Silicon Raw NAND Silicon X-Ray", "Apple Silicon Ham NAND Silikon Röntgeni (X-Ray)",
                         language);
}

std::vector<TelemetryChip> nandHeaderChips(const AppleNANDArchitecture& nand) {
    std::vector<TelemetryChip> chips;
    if (!nand.hardwareEncryption.empty()) chips.push_back({"lock.shield.fill", "Inline " + nand.hardwareEncryption});
    if (!nand.controllerClass.empty()) chips.push_back({"memorychip", nand.controllerClass});
    return chips;
}

// Vendor and cell type open the list unconditionally; the others are appended in a fixed order, so
// an unknown fact closes the gap instead of leaving an empty cell.
std::vector<TelemetryCell> nandCells(const AppleNANDArchitecture& nand, vyra::VyraLanguage language) {
    const auto secondary = vyra::VyraGlassTokens::textSecondary();
    std::vector<TelemetryCell> cells{
        {studioText("NAND Silicon Vendor", "NAND Silikon Üreticisi", language), nand.formattedVendorName(),
         SmartVisualStyle::accent()},
        {studioText("Cell Type & Generation", "Hücre Tipi & Nesil", language), nand.cellTypeLabel(),
         vyra::VyraColor::white(1)},
    };
    if (nand.channelCount >= 1) {
        cells.push_back({studioText("Parallel Flash Array", "Paralel Flash Mimarisi", language),
                         arrayText(nand, language), SmartVisualStyle::secondaryAccent()});
    }
    if (nand.pageSizeBytes >= 1) {
        cells.push_back({studioText("NAND Page & Optimal I/O", "Flash Sayfa & İdeal G/Ç", language), pageText(nand),
                         vyra::VyraColor::white(1)});
    }
    // A ratio needs both sides, so one known block size alone yields no cell.
    if (nand.pagesPerBlockSLC >= 1 && nand.pagesPerBlockMLC >= 1) {
        cells.push_back({studioText("SLC / TLC Block Ratio", "SLC / TLC Blok Oranı", language),
                         fmt::format("{} / {} pg", nand.pagesPerBlockSLC, nand.pagesPerBlockMLC), secondary});
    }
    // The same two fields that controllerText joins: one of them being filled guarantees that the
    // cell's value is not empty.
    if (!nand.chipID.empty() || !nand.mspFirmwareVersion.empty()) {
        cells.push_back({studioText("Controller Chip / MSP", "Denetleyici Yonga / MSP", language),
                         controllerText(nand), secondary});
    }
    return cells;
}

std::optional<std::string> nandFooter(const AppleNANDArchitecture& nand, vyra::VyraLanguage language) {
    // Without a die code a known block budget is dropped too, since it is only a suffix to that
    // code.
    if (nand.nandMarketingName.empty()) return std::nullopt;
    auto footer = studioText("NAND Die ID: ", "NAND Yonga Kodu: ", language) + nand.nandMarketingName;
    if (nand.eolBlockBudget >= 1) {
        footer += studioText(" · EOL Block Budget: ", " · EOL Blok Bütçesi: ", language) +
                  std::to_string(nand.eolBlockBudget);
    }
    return footer;
}

}  // namespace drevon::app
