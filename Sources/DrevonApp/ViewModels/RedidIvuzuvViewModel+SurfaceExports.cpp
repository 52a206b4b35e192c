// What the studio makes of a surface scan: the latency map, the rescue mapfile and the list of affected files as
// files the user names, the affected paths on the clipboard, and the re-reads of its problematic blocks.
#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/EngineErrorText.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/ViewModels/SurfaceScanFailure.hpp"
#include "HostPlatform/UserNamedOutput.hpp"

namespace drevon::app {

namespace {

// The completion toast spells out "3×" in both languages, so a change here has to be made there
// too.
constexpr int reVerifyPasses = 3;

}  // namespace

// Shared by the three surface exports. It runs from start to end in the calling thread, without a
// worker, so produce can be taken by reference and may not outlive the call. Each failure shows
// its own toast and ends the export; a cancelled dialog ends it silently.
void RedidIvuzuvViewModel::saveSurfaceExport(std::string_view suggestedName, SaveFileType type,
                                             const std::function<std::string()>& produce, std::string_view savedEN,
                                             std::string_view savedTR) {
    // Made before the dialog, so a scan that has no such map says so instead of asking where to put it.
    std::string contents;
    try {
        contents = produce();
    } catch (...) {
        // current_exception() has to be read inside the handler, where it still refers to what
        // produce threw. Catching everything lets surfaceScanFailureText choose the wording by the
        // kind of failure.
        showToast(surfaceScanFailureText(std::current_exception()).in(language_), true);
        return;
    }
    const auto chosen = services_.desktop->chooseSaveLocation(std::string(suggestedName), type);
    if (!chosen) return;
    std::filesystem::path written;
    try {
        // The path the writer returns, not the one chosen in the dialog, is what is revealed in
        // the file manager afterwards.
        written = host::writeUserNamedOutput(*chosen, contents);
    } catch (const std::exception& error) {
        showToast(savingErrorText(*chosen, error, language_), true);
        return;
    }
    const auto saved = text(savedEN, savedTR);
    showToast(saved, false);
    revealInFileManager(written, saved);
}

void RedidIvuzuvViewModel::exportSurfaceCSV() {
    if (!surfaceSummary_) return;
    saveSurfaceExport("Drevon-Surface-Map.csv", SaveFileType::csv,
                      [summary = *surfaceSummary_] { return SurfaceLatencyScanner::exportCSV(summary, false); },
                      "Surface latency & LBA map exported to CSV.",
                      "Yüzey gecikme ve LBA haritası CSV olarak kaydedildi.");
}

void RedidIvuzuvViewModel::exportSurfaceDDRescueMapfile() {
    if (!surfaceSummary_) return;
    saveSurfaceExport("Drevon-ddrescue.mapfile", SaveFileType::mapfile,
                      [summary = *surfaceSummary_] { return SurfaceLatencyScanner::exportDDRescueMapfile(summary); },
                      "GNU ddrescue / Pelorin mapfile exported.", "GNU ddrescue / Pelorin mapfile dışa aktarıldı.");
}

void RedidIvuzuvViewModel::exportAffectedSurfaceFilesManifest() {
    // Without affected files it stops here, so no empty list is offered for saving.
    if (!surfaceSummary_ || SurfaceLatencyScanner::extractAffectedFiles(*surfaceSummary_).empty()) return;
    saveSurfaceExport(
        "Drevon-Affected-Files.txt", SaveFileType::plainText,
        [summary = *surfaceSummary_] { return SurfaceLatencyScanner::exportAffectedFilesManifest(summary); },
        "Affected files rescue manifest saved.", "Etkilenen dosyalar kurtarma listesi kaydedildi.");
}

// Joins the paths in the order extractAffectedFiles gives, which the toast calls rescue priority,
// so the rows must not be sorted again here. The newline goes before each path but the first: two
// rows become "a\nb", with none at the end.
void RedidIvuzuvViewModel::copyAffectedSurfaceFiles() {
    if (!surfaceSummary_) return;
    const auto rows = SurfaceLatencyScanner::extractAffectedFiles(*surfaceSummary_);
    if (rows.empty()) return;
    std::string paths;
    for (const auto& row : rows) {
        if (!paths.empty()) paths += '\n';
        paths += row.filePath;
    }
    services_.desktop->copyText(paths);
    showToast(text(fmt::format("Copied {} affected file path(s) to clipboard in rescue priority order.", rows.size()),
                   fmt::format("Etkilenen {} dosya yolu kurtarma önceliğine göre panoya kopyalandı.", rows.size())),
              false);
}

// Allows one run at a time and clears the earlier results before starting, so the list is empty
// while the blocks are read again. The posted step lowers the flag on success and on failure
// alike.
void RedidIvuzuvViewModel::reVerifyProblematicSurfaceBlocks() {
    if (isReVerifyingBlocks_ || !surfaceSummary_ || surfaceSummary_->problematicBlocks.empty()) return;
    isReVerifyingBlocks_ = true;
    blockReVerifyResults_.clear();
    emit blockReVerifyChanged();
    // The summary is a copy, so the worker keeps reading the blocks of the scan it began with.
    // scanID records which scan that was and is compared with the current one when the results
    // come back.
    workers_.start([engine = services_.surfaceScanner, summary = *surfaceSummary_, scanID = latestSurfaceScanID_,
                    quitting = reVerifyQuitFlag_, scheduler = &scheduler_, weak = std::weak_ptr(lifetime_)] {
        std::vector<BlockReVerifyResult> results;
        std::optional<vyra::BilingualText> failure;
        try {
            // The engine can ask the quit flag between its reads and so stop early when the studio
            // is closing. The flag is held by the worker itself, so asking does not need the view
            // model.
            results = engine->reVerifyProblematicBlocks(summary, reVerifyPasses,
                                                        [&quitting] { return quitting->get(); });
        } catch (...) {
            failure = surfaceScanFailureText(std::current_exception());
        }
        postTo(*scheduler, weak, [scanID, results = std::move(results),
                                  failure = std::move(failure)](RedidIvuzuvViewModel& viewModel) {
            viewModel.isReVerifyingBlocks_ = false;
            // Re-reads of an earlier scan never take the place of the list that belongs to the scan shown now.
            const bool stale = scanID != viewModel.latestSurfaceScanID_;
            // After a failure the list stays as it is, and for a stale run the results are dropped
            // without any toast. The signal goes out in each case, because the running flag has
            // changed.
            if (!stale && !failure) viewModel.blockReVerifyResults_ = results;
            emit viewModel.blockReVerifyChanged();
            if (stale) return;
            if (failure) {
                viewModel.showToast(failure->in(viewModel.language_), true);
                return;
            }
            const auto confirmed = std::ranges::count_if(results, &BlockReVerifyResult::isConfirmedPermanentFault);
            // Every result that is not confirmed counts as transient: 5 results with 2 confirmed
            // give 3. The cast makes size() signed to match the count. A single confirmed fault is
            // enough to give the toast its error tone.
            const auto transient = static_cast<std::ptrdiff_t>(results.size()) - confirmed;
            viewModel.showToast(
                viewModel.text(fmt::format("3× Block Re-Verify done: {} confirmed permanent fault(s), {} transient "
                                           "hiccup(s).",
                                           confirmed, transient),
                               fmt::format("3× Blok Yeniden Doğrulama bitti: {} kalıcı donanım arızası, {} geçici "
                                           "gecikme.",
                                           confirmed, transient)),
                confirmed > 0);
        });
    });
}

}  // namespace drevon::app
