/*
 * Fills the card of the write-and-verify test from the view model's bench state. The constructor
 * hands the shared base the settings that belong to this test: the amounts on offer, the size
 * field, the method that starts it and the kind that can be stopped. From then on refresh does the
 * work, reading language, size, running flag, progress and result and pushing them into the base's
 * picker, volume row and panels. The card holds no copy of that state.
 */
#include "DrevonApp/Views/CapacityIntegrityCard.hpp"

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/CapacityIntegrityCardPresentation.hpp"
#include "DrevonApp/Views/IntegrityProgressPanel.hpp"
#include "DrevonApp/Views/IntegrityResultPanel.hpp"
#include "DrevonApp/Views/IntegritySizePicker.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"

namespace drevon::app {

namespace {

namespace presentation = CapacityIntegrityCardPresentation;
constexpr int sizePickerWidth = 145;

}  // namespace

CapacityIntegrityCard::CapacityIntegrityCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : IntegrityVolumeTestCard(viewModel,
                              {.sizeEntriesMB = presentation::sizeEntriesMB,
                               .sizePickerWidth = sizePickerWidth,
                               .size = &BenchSizes::capacityTestSizeMB,
                               .rowLook = {.pickerMaximumWidth = 270, .startSymbol = "checkmark.seal.fill"},
                               .test = &RedidIvuzuvViewModel::runCapacityIntegrityTest,
                               .stoppable = BenchTest::capacity,
                               .panelFill = vyra::toQColor(vyra::VyraColor::white(0.04))},
                              parent) {
    // The first fill has to happen here: while the base's constructor runs, a virtual call does
    // not reach this class's override, so the base could not do it on the card's behalf.
    refresh();
}

// Rewrites the whole card from the present state instead of applying a change, so it can run again
// at any time with the same outcome.
void CapacityIntegrityCard::refresh() {
    const auto language = viewModel_.language();
    const auto text = qtTexts(language);
    const auto& bench = viewModel_.integrityBench();
    // Must stay the field that the constructor names in .size, or the picker, the badge and the
    // test would go by different amounts.
    const auto size = bench.sizes.capacityTestSizeMB;
    const bool running = bench.isVerifyingCapacity;

    setTitle(text("Fake Capacity & Silent Bit-Rot Verifier", "Sahte Kapasite ve Sessiz Veri Bozulması Doğrulayıcı"));
    setTag(text("AUTO-CLEAN .PART", "OTO-TEMİZLİK"), SmartVisualStyle::secondaryAccent());
    setSpeedBadge(presentation::speedTier(size), language);
    setDescription(text(
        "Writes uniquely seeded test blocks into free space through the page cache, flushes them to the medium and "
        "drops them from the cache, then reads every block back uncached (O_DIRECT) and verifies every byte to catch "
        "counterfeit USB/SD drives or controller corruption — automatically deleting all scratch files.",
        "Boş alana benzersiz kriptografik test bloklarını sayfa önbelleği üzerinden yazar, diske boşaltıp önbellekten "
        "atar, sonra her bloğu önbelleksiz (O_DIRECT) geri okuyup bayt bayt doğrulayarak sahte kapasiteli USB/SD "
        "kartları ve sessiz veri bozulmasını yakalar — bitince tüm geçici dosyaları siler."));
    sizePicker()->update(text("Test Size", "Test Boyutu"), size, !running);

    volumeRow()->showOffered(viewModel_, running, presentation::volumeWording(language),
                              text("Verify Genuine Capacity", "Gerçek Kapasiteyi Doğrula"), text("Cancel", "İptal"));

    const auto& progress = bench.capacityProgress;
    // Progress left over from a finished run stays hidden, because the flag has to be set as well.
    // The block below tests only the optional, which is what makes reading through it valid; it
    // may fill the panel while it is hidden.
    progressPanel()->setVisible(running && progress.has_value());
    if (progress) {
        progressPanel()->update(qtText(recordText(progress->phaseEN, progress->phaseTR, language)),
                          qtText(presentation::progressFigures(*progress, language)), progress->fraction,
                          studioColor(integrityFigureColor(progress->corruptedBlocks)));
    }

    const auto& result = bench.capacityResult;
    // Unlike the progress, the result does not depend on the running flag: it stays on show for as
    // long as the bench holds one.
    resultPanel()->setVisible(result.has_value());
    if (result) {
        resultPanel()->update(presentation::resultSymbol(*result),
                              qtText(recordText(result->verdictEN, result->verdictTR, language)),
                              qtText(presentation::resultFigures(*result, language)), integrityVerdictColor(result->passed));
    }
}

}  // namespace drevon::app
