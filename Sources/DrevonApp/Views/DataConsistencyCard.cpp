/*
 * Shows the double-read test in the integrity card's common frame. The settings passed to the base
 * tie the card to the consistency size, the method that starts the check and the stop kind, and
 * refresh then copies the bench's consistency state into the title, picker, volume row and two
 * panels. Progress and result are optional and handled apart, so either can be absent. Wording and
 * figures come from the presentation functions, while this code decides what is visible and when.
 */
#include "DrevonApp/Views/DataConsistencyCard.hpp"

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/DataConsistencyCardPresentation.hpp"
#include "DrevonApp/Views/IntegrityProgressPanel.hpp"
#include "DrevonApp/Views/IntegrityResultPanel.hpp"
#include "DrevonApp/Views/IntegritySizePicker.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"

namespace drevon::app {

namespace {

namespace presentation = DataConsistencyCardPresentation;
constexpr int sizePickerWidth = 135;

}  // namespace

DataConsistencyCard::DataConsistencyCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : IntegrityVolumeTestCard(viewModel,
                              {.sizeEntriesMB = presentation::sizeEntriesMB,
                               .sizePickerWidth = sizePickerWidth,
                               .size = &BenchSizes::consistencyTestSizeMB,
                               .rowLook = {.pickerMaximumWidth = 250, .startSymbol = "checkmark.rectangle.stack.fill"},
                               .test = &RedidIvuzuvViewModel::runDataConsistencyCheck,
                               .stoppable = BenchTest::consistency,
                               .panelFill = studioColor(SmartVisualStyle::accent(), 0.09)},
                              parent) {
    // Runs once the base is fully built, so the picker, row and panels that refresh reaches
    // through it already exist.
    refresh();
}

void DataConsistencyCard::refresh() {
    const auto language = viewModel_.language();
    const auto text = qtTexts(language);
    const auto& bench = viewModel_.integrityBench();
    // The same field as .size in the constructor's settings; a change to one has to be made to the
    // other.
    const auto size = bench.sizes.consistencyTestSizeMB;
    // One flag, read once, drives the picker, the volume row and the progress panel, so they agree
    // within a refresh.
    const bool running = bench.isCheckingConsistency;

    setTitle(text("Silent Bit-Rot & Read-Stability Verifier (2× SHA-256)",
                  "Sessiz Veri Bozulması (Bit-Rot) & Çift-Okuma Doğrulayıcı"));
    setTag(text("100% READ-ONLY", "%100 SALT-OKUNUR"), SmartVisualStyle::accent());
    setSpeedBadge(presentation::speedTier(size), language);
    setDescription(text(
        "Reads existing files twice from cold media (O_DIRECT) and compares per-block SHA-256 hashes to catch "
        "silent bit flips, unstable NAND, or failing USB cables — works even on read-only NTFS and 100% full drives "
        "without writing a single byte.",
        "Mevcut dosyaları önbelleksiz (O_DIRECT) olarak 2 kez soğuk okuyup blok bazında SHA-256 karşılaştırır; "
        "sessiz bit kaymasını, kararsız NAND hücrelerini veya bozuk USB kablosunu tek bayt yazmadan (salt-okunur NTFS "
        "ve dolu disklerde bile) yakalar."));
    sizePicker()->update(text("Sample", "Miktar"), size, !running);

    // The wording is made anew each time because it carries texts in the current language.
    volumeRow()->showOffered(viewModel_, running, presentation::volumeWording(language),
                              text("Run 2× SHA-256 Check", "2× SHA-256 Tutarlılık Testi"), text("Stop", "Durdur"));

    const auto& progress = bench.consistencyProgress;
    // Both conditions are needed: a run may not have reported yet, and a report may outlive its
    // run. In either case the panel is hidden.
    progressPanel()->setVisible(running && progress.has_value());
    if (progress) {
        // Empty when the progress names no file; the panel is then given nullopt instead of an
        // empty line. The optional is tested before it is read.
        const auto fileLine = presentation::progressFileLine(*progress);
        progressPanel()->update(qtText(recordText(progress->phaseEN, progress->phaseTR, language)),
                          qtText(presentation::progressFigures(*progress, language)), progress->fraction,
                          studioColor(integrityFigureColor(progress->mismatchCount)),
                          fileLine ? std::optional(qtText(*fileLine)) : std::nullopt);
    }

    const auto& result = bench.consistencyResult;
    // The verdict appears whenever the bench has a result, whether or not a check is running, and
    // disappears once the bench drops it.
    resultPanel()->setVisible(result.has_value());
    if (result) {
        // Symbol and color both derive from the result's passed(), so they cannot contradict each
        // other.
        resultPanel()->update(presentation::resultSymbol(*result),
                              qtText(recordText(result->verdictEN(), result->verdictTR(), language)),
                              qtText(presentation::resultFigures(*result, language)), integrityVerdictColor(result->passed()));
    }
}

}  // namespace drevon::app
