/*
 * Turns a scan summary and the re-verification results into plain values that the sector log card
 * draws, without touching any widget. The header, the rows and the verdict are computed
 * independently, so no call order is needed. The problematic blocks decide most of the header,
 * while the bad block count alone decides whether cloning is offered.
 */
#include "DrevonApp/Views/SurfaceSectorLogPresentation.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/SurfaceResultPresentation.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

SurfaceSectorLogHeader surfaceSectorLogHeader(const SurfaceScanSummary& summary, const SurfaceSectorLogState& state,
                                              vyra::VyraLanguage language) {
    // The full count, before the row limit applies: 250 blocks give "(250)" in the title but 60
    // rows.
    const auto count = summary.problematicBlocks.size();
    const bool hasBlocks = count > 0;
    return SurfaceSectorLogHeader{
        .title = vyra::vyraText(fmt::format("Slow & Bad Sector Log ({})", count),
                                fmt::format("Yavaş ve Bozuk Sektör Kayıtları ({})", count), std::nullopt, language),
        .color = hasBlocks ? surfaceOrange() : SmartVisualStyle::accent(),
        .showsFileButtons = hasBlocks && state.affectedFileCount > 0,
        .showsReVerify = hasBlocks,
        .reVerifyEnabled = !state.isReVerifying && !state.isScanning,
        .showsClone = summary.badBlockCount >= 1,
    };
}

// The span borrows from the summary's vector, so it must not outlive the summary or a change to
// that list. An empty list gives an empty span.
std::span<const SurfaceBlockSample> surfaceSectorLogRows(const SurfaceScanSummary& summary) {
    const auto& blocks = summary.problematicBlocks;
    return {blocks.data(), std::min(blocks.size(), surfaceSectorLogRowLimit)};
}

// Falls back on the path being absent, not on its text.
std::string surfaceSectorLogLocation(const SurfaceBlockSample& sample) {
    return sample.filePath ? *sample.filePath : surfaceBlockLocation(sample);
}

std::optional<SurfaceReVerifyVerdict> surfaceReVerifyVerdict(const std::vector<BlockReVerifyResult>& results,
                                                             vyra::VyraLanguage language) {
    if (results.empty()) return std::nullopt;
    const auto permanent = std::ranges::count_if(results, &BlockReVerifyResult::isConfirmedPermanentFault);
    // The size is cast to a signed type first, so both counts are signed. Results not confirmed
    // permanent all count as transient: 5 results with 2 permanent give 3.
    const auto transient = static_cast<std::int64_t>(results.size()) - permanent;
    // A single permanent fault is enough for the alarm symbol and red, however many blocks proved
    // transient.
    const bool fault = permanent > 0;
    return SurfaceReVerifyVerdict{
        .permanent = permanent,
        .transient = transient,
        .isFault = fault,
        .symbol = fault ? "exclamationmark.octagon.fill" : "checkmark.seal.fill",
        .text = vyra::vyraText(
            fmt::format(
                "3× Multi-Pass Verdict: {} confirmed permanent hardware fault(s) · {} transient OS/USB hiccup(s).",
                permanent, transient),
            fmt::format("3× Yeniden Doğrulama Sonucu: {} kalıcı donanım arızası · {} geçici sistem/USB gecikmesi.",
                        permanent, transient),
            std::nullopt, language),
        .color = fault ? surfaceRed() : SmartVisualStyle::accent(),
    };
}

}  // namespace drevon::app
