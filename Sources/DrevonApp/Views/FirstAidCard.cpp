/*
 * Keeps the first-aid card in step with the view model's integrity bench. The constructor builds
 * fixed rows and follows the bench; refresh() then updates texts and visibility, and calls
 * showVolumes() or showReports() only when their contents or the language differ from what was
 * last shown. A click on a volume's button starts a verification through the view model. Which
 * logs are open is remembered by report id, so it outlasts the rebuilding of the report blocks.
 */
#include "DrevonApp/Views/FirstAidCard.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/FirstAidCardPresentation.hpp"
#include "DrevonApp/Views/FirstAidReportBlock.hpp"
#include "DrevonApp/Views/FirstAidVolumeRow.hpp"
#include "DrevonApp/Views/IntegrityCardBinding.hpp"
#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonApp/Views/IntegrityStatusSlot.hpp"
#include "DrevonApp/Views/SmartSpinner.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

namespace {

constexpr double spinnerSide = 16;

// A column of rows that the card fills and empties.
QWidget* listOf(QVBoxLayout*& rows, int spacing) {
    auto* list = new QWidget;
    rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(spacing);
    return list;
}

void empty(QVBoxLayout* rows) {
    // takeAt() passes ownership of the item to the caller and returns null once the layout is
    // empty. The item does not own its widget, so both are deleted.
    while (auto* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// The cast is unchecked, so the layout may hold nothing but widgets of type Row; a spacer or a
// heading added to it would break the callers.
template <class Row>
std::vector<Row*> rowsOf(QVBoxLayout* rows) {
    std::vector<Row*> found;
    for (int i = 0; i < rows->count(); ++i) found.push_back(static_cast<Row*>(rows->itemAt(i)->widget()));
    return found;
}

// A plain widget one pixel high, painted by its own palette: without autoFillBackground the Window
// colour set here would not be drawn.
QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    auto palette = line->palette();
    palette.setColor(QPalette::Window, vyra::toQColor(vyra::VyraGlassTokens::borderSubtle()));
    line->setPalette(palette);
    return line;
}

}  // namespace

// listOf() sets volumeRows_ and reportBlocks_ while their containers are being initialised, which
// is before their own turn in declaration order. They must stay without an initialiser, in the
// header or here, since it would overwrite the layout pointer just stored.
FirstAidCard::FirstAidCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : IntegrityTestCard(parent),
      viewModel_(viewModel),
      spinner_(new SmartSpinner(spinnerSide, vyra::toQColor(vyra::VyraGlassTokens::textSecondary()))),
      volumeList_(listOf(volumeRows_, 8)),
      emptyText_(vyra::vyraTextLabel({}, studioFont(StudioTextStyle::caption), vyra::VyraGlassTokens::textSecondary())),
      status_(new IntegrityStatusSlot),
      divider_(divider()),
      reportList_(listOf(reportBlocks_, IntegrityTestCard::defaultRowSpacing)) {
    setTitleRowCentred(true);
    setHeaderControl(spinner_);
    emptyText_->setWordWrap(true);
    // This order is the order on the card. All five rows are added for good, and refresh() only
    // changes their visibility.
    for (auto* row : {volumeList_, static_cast<QWidget*>(emptyText_), static_cast<QWidget*>(status_), divider_, reportList_}) {
        addRow(row);
    }
    followIntegrityBench(viewModel_, this, [this] { refresh(); });
    refresh();
}

// Safe to repeat at any time, since it derives everything from the view model's current state. The
// lists are compared first because rebuilding them deletes their widgets.
void FirstAidCard::refresh() {
    const auto language = viewModel_.language();
    const auto text = qtTexts(language);
    const auto& bench = viewModel_.integrityBench();
    const bool verifying = bench.isVerifyingVolume;

    setTitle(text("Non-Destructive Filesystem Verification (First-Aid)",
                  "Zararsız Dosya Sistemi Bütünlük Kontrolü (İlk Yardım)"));
    setSpeedBadge(ScanSpeedTier::medium, language, studioText("~10–60s", "~10–60 sn", language));
    // The checkers this system runs (e2fsck, fsck.fat, fsck.exfat), each read-only.
    setDescription(text("Runs the read-only ext2/3/4 / FAT / exFAT checker of the volume (e2fsck -n, fsck.fat -n, "
                        "fsck.exfat -n) and translates cryptic errors into actionable guidance.",
                        "Birimin salt-okunur ext2/3/4 / FAT / exFAT denetleyicisini (e2fsck -n, fsck.fat -n, "
                        "fsck.exfat -n) çalıştırır ve karmaşık günlükleri anlaşılır teşhise çevirir."));
    spinner_->setVisible(verifying);

    const auto volumes = viewModel_.mountedVolumesForSelectedDrive();
    // shownLanguage_ starts empty and so differs from any language, which forces the first build.
    // A later language change rebuilds too, because each row receives its button label when it is
    // created.
    if (volumes != shownVolumes_ || language != shownLanguage_) showVolumes(volumes);
    // Runs on every refresh, for kept and new rows alike: while one verification runs, no button
    // on the card can start another.
    for (auto* row : volumeRows()) row->verifyButton()->setEnabled(!verifying);
    volumeList_->setVisible(!volumes.empty());
    emptyText_->setText(text("No mounted volumes found on the selected drive.", "Seçili diskte bağlı (mounted) birim bulunamadı."));
    // The opposite of the list's visibility, so exactly one of the two is shown.
    emptyText_->setVisible(volumes.empty());

    status_->setVisible(verifying);
    if (verifying) {
        status_->showOperation(text("Verifying Filesystem Structure: ", "Dosya Sistemi Yapısı Doğrulanıyor: ") +
                                   qtText(bench.verifyingVolumeLabel) + "…",
                               text("Running the file system's own checker, read-only. Large ext4/exFAT volumes can take "
                                    "10–60 seconds.",
                                    "Dosya sisteminin kendi denetleyicisi salt-okunur çalışıyor. Büyük ext4/exFAT birimlerinde "
                                    "10–60 saniye sürebilir."));
    }

    const auto shown = FirstAidCardPresentation::shownReports(bench.verifyReports);
    // The reports are compared by value with the copies from the last build, so a refresh that
    // changes neither them nor the language leaves the blocks alone.
    if (!std::ranges::equal(shown, shownReports_) || language != shownLanguage_) showReports();
    divider_->setVisible(!shown.empty());
    reportList_->setVisible(!shown.empty());
    // Must follow both comparisons above; set any earlier, a language change would leave the
    // report blocks in the old language.
    shownLanguage_ = language;
}

// Replaces all rows and records the volumes they were built from, which the next refresh()
// compares against.
void FirstAidCard::showVolumes(const std::vector<ferrow::DiskVolumeInfo>& volumes) {
    empty(volumeRows_);
    shownVolumes_ = volumes;
    const auto label = qtText(studioText("Verify Structure", "Yapıyı Doğrula", viewModel_.language()));
    for (const auto& volume : volumes) {
        volumeRows_->addWidget(new FirstAidVolumeRow(
            volume, label, [this](const ferrow::DiskVolumeInfo& chosen) { viewModel_.runVolumeVerify(chosen); }));
    }
}

void FirstAidCard::showReports() {
    empty(reportBlocks_);
    const auto shown = FirstAidCardPresentation::shownReports(viewModel_.integrityBench().verifyReports);
    // Copied, because the span only points into the bench's own vector, which may have changed by
    // the next refresh.
    shownReports_.assign(shown.begin(), shown.end());
    for (const auto& report : shownReports_) {
        // The new block opens its log if the user had opened it before. Its callback captures the
        // id by value, as the report it came from is replaced at the next rebuild, and only
        // updates openLogs_ without rebuilding, so the block is not deleted while it handles its
        // own click.
        reportBlocks_->addWidget(new FirstAidReportBlock(report, viewModel_.language(), openLogs_.contains(report.id),
                                                         [this, id = report.id](bool open) {
                                                             if (open) {
                                                                 openLogs_.insert(id);
                                                             } else {
                                                                 openLogs_.erase(id);
                                                             }
                                                         }));
    }
}

std::vector<FirstAidVolumeRow*> FirstAidCard::volumeRows() const { return rowsOf<FirstAidVolumeRow>(volumeRows_); }

std::vector<FirstAidReportBlock*> FirstAidCard::reportBlocks() const { return rowsOf<FirstAidReportBlock>(reportBlocks_); }

}  // namespace drevon::app
