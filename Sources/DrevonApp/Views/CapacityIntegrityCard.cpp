#include "DrevonApp/Views/CapacityIntegrityCard.hpp"

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/CapacityIntegrityCardPresentation.hpp"
#include "DrevonApp/Views/IntegrityCardBinding.hpp"
#include "DrevonApp/Views/IntegrityProgressPanel.hpp"
#include "DrevonApp/Views/IntegrityResultPanel.hpp"
#include "DrevonApp/Views/IntegritySizePicker.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"

namespace drevon::app {

namespace {

namespace presentation = CapacityIntegrityCardPresentation;
constexpr int sizePickerWidth = 145;

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CapacityIntegrityCard::CapacityIntegrityCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : IntegrityTestCard(parent),
      viewModel_(viewModel),
      sizePicker_(new IntegritySizePicker({std::begin(presentation::sizeEntriesMB), std::end(presentation::sizeEntriesMB)},
                                          sizePickerWidth,
                                          integrityBenchSizeSetter(viewModel, &BenchSizes::capacityTestSizeMB))),
      volumeRow_(new IntegrityVolumeRow(
          {.pickerMaximumWidth = 270, .startSymbol = "checkmark.seal.fill"},
          integrityVolumeRowActions(viewModel, &RedidIvuzuvViewModel::runCapacityIntegrityTest, BenchTest::capacity))),
      progress_(new IntegrityProgressPanel(vyra::toQColor(vyra::VyraColor::white(0.04)))),
      result_(new IntegrityResultPanel) {
    setHeaderControl(sizePicker_);
    addRow(volumeRow_);
    addRow(progress_);
    addRow(result_);
    followIntegrityBench(viewModel_, this, [this] { refresh(); });
    refresh();
}

void CapacityIntegrityCard::refresh() {
    const auto language = viewModel_.language();
    const auto text = [language](std::string_view en, std::string_view tr) { return qt(studioText(en, tr, language)); };
    const auto& bench = viewModel_.integrityBench();
    const auto size = bench.sizes.capacityTestSizeMB;
    const bool running = bench.isVerifyingCapacity;

    setTitle(text("Fake Capacity & Silent Bit-Rot Verifier", "Sahte Kapasite ve Sessiz Veri Bozulması Doğrulayıcı"));
    setTag(text("AUTO-CLEAN .PART", "OTO-TEMİZLİK"), SmartVisualStyle::secondaryAccent());
    setSpeedBadge(presentation::speedTier(size), language);
    setDescription(text(
        "Writes uniquely seeded uncached (`F_NOCACHE`) test blocks into free space and verifies every byte on cold "
        "read-back to catch counterfeit USB/SD drives or controller corruption — automatically deleting all scratch "
        "files.",
        "Boş alana benzersiz kriptografik test blokları (`F_NOCACHE`) yazıp soğuk geri okumada bayt-bayt doğrulayarak "
        "sahte kapasiteli USB/SD kartları ve sessiz veri bozulmasını yakalar — bitince tüm geçici dosyaları siler."));
    sizePicker_->update(text("Test Size", "Test Boyutu"), size, !running);

    volumeRow_->update(integrityVolumeRow(viewModel_.mountedVolumesForSelectedDrive(), viewModel_.activeBenchmarkVolume(),
                                          running, presentation::volumeWording(language)),
                       {.pickerTitle = text("Volume", "Birim"),
                        .readOnlyTag = text("Read-Only", "Salt-Okunur"),
                        .startLabel = text("Verify Genuine Capacity", "Gerçek Kapasiteyi Doğrula"),
                        .stopLabel = text("Cancel", "İptal")});

    const auto& progress = bench.capacityProgress;
    progress_->setVisible(running && progress.has_value());
    if (progress) {
        progress_->update(qt(recordText(progress->phaseEN, progress->phaseTR, language)),
                          qt(presentation::progressFigures(*progress, language)), progress->fraction,
                          studioColor(integrityFigureColor(progress->corruptedBlocks)));
    }

    const auto& result = bench.capacityResult;
    result_->setVisible(result.has_value());
    if (result) {
        result_->update(presentation::resultSymbol(*result), qt(recordText(result->verdictEN, result->verdictTR, language)),
                        qt(presentation::resultFigures(*result)), integrityVerdictColor(result->passed));
    }
}

}  // namespace drevon::app
