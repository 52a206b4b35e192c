/*
 * Holds two cards that start work in the view model and keep no results themselves. The audit
 * card's button starts an audit; the view model's audit and language signals lead back to
 * refresh(), which shows the progress box, the report or both. The export card passes its two
 * clicks on and renews its texts when the language changes. Both constructors create the widgets,
 * place them in the layout of the content widget, connect them and then refresh once, which gives
 * the buttons and headings their first texts.
 */
#include "DrevonApp/Views/AuditAndExportCards.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ActiveOperationStatusBox.hpp"
#include "DrevonApp/Views/AuditCardPresentation.hpp"
#include "DrevonApp/Views/HistoryCardParts.hpp"
#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/SmartSpinner.hpp"
#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

constexpr double cardPadding = 16;
constexpr int badgeSide = 74;
constexpr double runSpinnerSide = 14;

// Reads the language at the time of the call, so texts already shown change only when refresh()
// asks for them again.
QString localized(const RedidIvuzuvViewModel& viewModel, std::string_view en, std::string_view tr) {
    return QString::fromStdString(vyra::vyraText(en, tr, std::nullopt, viewModel.language()));
}

// The letter in the colour of the score's health grade, over the score.
QWidget* gradeBadge(const SystemStorageAuditReport& report, vyra::VyraLanguage language) {
    const auto color = AuditCardPresentation::badgeColor(report);
    auto* badge = new SmartPlate(12);
    badge->setColors(studioColor(color, 0.14), studioColor(color, 0.45), 1.5);
    badge->setFixedSize(badgeSide, badgeSide);
    auto* column = new QVBoxLayout(badge);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Equal stretches above and below the two labels centre them in the fixed square.
    column->addStretch(1);
    auto* letter = historyLabel(AuditCardPresentation::badgeLetter(report), vyra::vyraSystemFont(30, QFont::Black),
                                color);
    letter->setAlignment(Qt::AlignCenter);
    auto* score = historyLabel(AuditCardPresentation::badgeScoreText(report, language),
                               studioMonospacedFont(StudioTextStyle::caption, QFont::Bold), vyra::VyraColor::white(1));
    score->setAlignment(Qt::AlignCenter);
    column->addWidget(letter);
    column->addWidget(score);
    column->addStretch(1);
    return badge;
}

}  // namespace

// The spinner takes runButton_ as its parent, so the button must be initialised first. Members are
// initialised in the order the class declares them, not in the order of this list.
FullSystemAuditCard::FullSystemAuditCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SmartGlassCard(cardPadding, historyCardContent(new QVBoxLayout), parent),
      viewModel_(viewModel),
      heading_(new HistoryTitleBlock(3)),
      runButton_(new vyra::VyraButton({}, vyra::VyraPrimaryButtonStyle{})),
      runSpinner_(new SmartSpinner(runSpinnerSide, Qt::black, runButton_)),
      progressAndReport_(new QVBoxLayout) {
    // The cast relies on the QVBoxLayout passed to historyCardContent above; a different layout
    // there needs a change here too.
    auto* column = static_cast<QVBoxLayout*>(content()->layout());
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(heading_, 1);
    header->addWidget(runButton_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    progressAndReport_->setSpacing(12);
    // The inner layout has no parent until this call. It keeps its place under the header while
    // refresh() replaces what it holds.
    column->addLayout(progressAndReport_);
    connect(runButton_, &QAbstractButton::clicked, &viewModel_, [this] { viewModel_.runFullSystemAudit(); });
    for (const auto signal : {&RedidIvuzuvViewModel::fullAuditChanged, &RedidIvuzuvViewModel::languageChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    refresh();
}

// Brings the whole card in line with the view model: first the heading, then the button and its
// spinner, then the panels. The panels are built anew on each call, so no pointer to one may be
// kept across a refresh.
void FullSystemAuditCard::refresh() {
    const bool running = viewModel_.isRunningFullAudit();
    heading_->setTexts(
        localized(viewModel_, "One-Click Storage Health Audit", "Tek Tık Depolama Sağlık Denetimi"),
        localized(viewModel_,
                  "Audits all attached drives, volume free-space headroom, USB link speeds, recent kernel I/O error logs, and "
                  "SSD TBW writers into a single A+–F fleet grade.",
                  "Tüm bağlı diskleri, birimlerin boş alan payını, USB hızlarını, güncel çekirdek hata günlüğünü ve SSD "
                  "TBW yazıcılarını tek seferde denetleyip A+–F genel notu çıkarır."));
    // The button keeps the size of its label while the spinner stands in for it.
    runButton_->setText(localized(viewModel_, "Run Full Audit", "Tam Denetimi Başlat"));
    runButton_->setSymbol("checkmark.shield.fill");
    // The size hint must be read while label and symbol are set, before the running state clears
    // them. It is taken on each refresh because the label's length depends on the language.
    runButton_->setFixedSize(runButton_->sizeHint());
    if (running) {
        runButton_->setText({});
        runButton_->setSymbol({});
    }
    // A disabled button emits no clicks, so this card cannot ask for a second audit while one is
    // running.
    runButton_->setEnabled(!running);
    runSpinner_->setVisible(running);
    // The button may have just changed its size with the language, so the spinner is centred
    // again.
    placeSpinner();

    clearHistoryLayout(progressAndReport_);
    // The progress box and the report are tested separately: if the view model still holds a
    // report during a new run, it stays visible under the box.
    if (running) {
        progressAndReport_->addWidget(new ActiveOperationStatusBox(
            localized(viewModel_, "Storage Health Audit in Progress…",
                      "Depolama Sağlık Denetimi Çalışıyor…"),
            QString::fromStdString(
                AuditCardPresentation::runningSubtitle(viewModel_.fullAuditStageText(), viewModel_.language()))));
    }
    // reportPanel() reads the optional without a check, so it may be called only after this test.
    if (viewModel_.systemAuditReport()) progressAndReport_->addWidget(reportPanel());
}

// Needs a report in the view model and returns a panel that the caller must add to a layout. The
// texts are made once, so a changed report shows only after the next refresh.
QWidget* FullSystemAuditCard::reportPanel() const {
    const auto& report = *viewModel_.systemAuditReport();
    const auto language = viewModel_.language();
    auto* panel = historyRowPlate(0.04, 11);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(16);
    row->addWidget(gradeBadge(report, language), 0, Qt::AlignTop);

    auto* details = new QVBoxLayout;
    details->setSpacing(6);
    auto* summaryRow = new QHBoxLayout;
    summaryRow->setSpacing(10);
    auto* summary = historyLabel(AuditCardPresentation::summaryLine(report, language),
                                 studioFont(StudioTextStyle::caption, QFont::Bold), vyra::VyraColor::white(0.92));
    summary->setWordWrap(true);
    summaryRow->addWidget(summary, 1);
    auto* copy = new vyra::VyraButton(localized(viewModel_, "Copy Markdown", "Özeti Kopyala"),
                                      vyra::VyraGlassButtonStyle{.isActive = false});
    copy->setSymbol("doc.on.doc");
    copy->setLabelFont(studioFont(StudioTextStyle::caption2, QFont::Bold));
    // No report is passed along, so what gets copied is decided by the view model at the time of
    // the click, not by the texts drawn in this panel.
    connect(copy, &QAbstractButton::clicked, &viewModel_, [this] { viewModel_.copyAuditMarkdownSummary(); });
    summaryRow->addWidget(copy, 0, Qt::AlignVCenter);
    details->addLayout(summaryRow);
    // The grade stands for what was read: what it leaves out is said right under it.
    if (const auto coverage = AuditCardPresentation::gradeCoverageLine(report, language); !coverage.empty()) {
        auto* line = historyLabel(coverage, studioFont(StudioTextStyle::caption, QFont::Bold), StudioColors::orange());
        // The line is created only for a non-empty coverage text, so a search by this name can
        // come back empty.
        line->setObjectName("auditGradeCoverage");
        line->setWordWrap(true);
        details->addWidget(line);
    }
    for (const auto& action : AuditCardPresentation::numberedActions(report, language)) {
        auto* line = historyLabel(action, studioFont(StudioTextStyle::caption), vyra::VyraColor::white(0.86));
        line->setWordWrap(true);
        details->addWidget(line);
    }
    // Spare height goes below the last action, which keeps the lines together at the top when the
    // badge is taller than they are.
    details->addStretch(1);
    row->addLayout(details, 1);
    return panel;
}

// The spinner is in no layout, so nothing moves it when the card is resized; it is placed again
// after the base class has handled the event.
void FullSystemAuditCard::resizeEvent(QResizeEvent* event) {
    SmartGlassCard::resizeEvent(event);
    placeSpinner();
}

void FullSystemAuditCard::placeSpinner() {
    const auto side = static_cast<int>(runSpinnerSide);
    // The position is relative to the button, the spinner's parent. Integer division drops a half
    // pixel: a button 121 wide and 34 high puts the 14-pixel spinner at 53, 10.
    runSpinner_->setGeometry((runButton_->width() - side) / 2, (runButton_->height() - side) / 2, side, side);
}

ExportReportCard::ExportReportCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SmartGlassCard(cardPadding, historyCardContent(new QHBoxLayout), parent),
      viewModel_(viewModel),
      heading_(new HistoryTitleBlock(4)),
      htmlButton_(new vyra::VyraButton({}, vyra::VyraPrimaryButtonStyle{})),
      jsonButton_(new vyra::VyraButton({}, vyra::VyraGlassButtonStyle{.isActive = false})) {
    // This cast depends on the QHBoxLayout given to historyCardContent in the initialiser list.
    auto* row = static_cast<QHBoxLayout*>(content()->layout());
    row->setSpacing(16);
    row->addWidget(heading_, 1);
    row->addWidget(htmlButton_, 0, Qt::AlignVCenter);
    row->addWidget(jsonButton_, 0, Qt::AlignVCenter);
    // The symbols do not depend on the language, so they are set once here, while the labels wait
    // for refresh().
    htmlButton_->setSymbol("doc.richtext");
    jsonButton_->setSymbol("curlybraces");
    connect(htmlButton_, &QAbstractButton::clicked, &viewModel_, [this] { viewModel_.exportHTMLReport(); });
    connect(jsonButton_, &QAbstractButton::clicked, &viewModel_, [this] { viewModel_.exportJSONReport(); });
    // The language is all this card shows from the view model, so it follows no other signal.
    connect(&viewModel_, &RedidIvuzuvViewModel::languageChanged, this, [this] { refresh(); });
    refresh();
}

void ExportReportCard::refresh() {
    heading_->setTexts(
        localized(viewModel_, "Warranty RMA & Enterprise Diagnostic Audit Reports",
                  "Garanti (RMA) ve Teknik Denetim Raporları"),
        localized(viewModel_,
                  "Export a print-ready HTML report (with S.M.A.R.T. tables, early failure warnings, SVG surface "
                  "heatmap, and First-Aid logs) or machine-readable JSON.",
                  "Yazdırılabilir HTML raporu (tüm S.M.A.R.T. tabloları, erken arıza uyarıları, SVG bozuk sektör "
                  "haritası ve doğrulama günlükleri) veya JSON dışa aktarın."));
    htmlButton_->setText(localized(viewModel_, "Export HTML", "HTML Dışa Aktar"));
    jsonButton_->setText(localized(viewModel_, "Export JSON", "JSON Dışa Aktar"));
}

}  // namespace drevon::app
