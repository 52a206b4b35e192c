/*
 * Lets the user choose what a surface scan reads and start, pause or stop it. The input handlers
 * hand each change to the view model and leave the widgets alone; refresh() then reads the view
 * model back and brings texts, visibility, enabled states and values in line with it. A change of
 * the view model therefore shows once refresh() is called. The widgets are made once and kept,
 * except the speed badge, which is replaced when the mode or the language changes.
 */
#include "DrevonApp/Views/SurfaceControlsCard.hpp"

#include <QComboBox>
#include <QStandardItemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ScanSpeedBadge.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/SurfaceCardParts.hpp"
#include "DrevonApp/Views/SurfaceControlsPresentation.hpp"
#include "DrevonApp/Views/SurfaceRangeStepper.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassInputField.hpp"
#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSymbolButton.hpp"

namespace drevon::app {

namespace {

constexpr int modePickerWidth = 375;
// Fixed, so the steppers to the right of the label stay in place while its digits change.
constexpr int rangeLabelWidth = 175;

// The order of this list is the order of the picker's rows. The activation handler, refresh() and
// showTexts() all use a row number as an index into it.
const auto& scanModes() { return allCases(host::Tag<SurfaceScanMode>{}); }

QLabel* fieldLabel() {
    return surfaceLabel(studioFont(StudioTextStyle::caption, QFont::Bold), vyra::VyraGlassTokens::textSecondary());
}

QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // HexArgb keeps the token's alpha in the style sheet colour; the default name() would drop it
    // and draw the line opaque.
    line->setStyleSheet(
        QString("background: %1;").arg(vyra::toQColor(vyra::VyraGlassTokens::borderSubtle()).name(QColor::HexArgb)));
    return line;
}

// Returns a column holding just the label; the caller adds the control beneath it.
QVBoxLayout* labelledColumn(QLabel* label) {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(label);
    return column;
}

}  // namespace

// The view model is held by reference and used by the handlers, so it has to outlive the card.
SurfaceControlsCard::SurfaceControlsCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(makeHeader());
    column->addWidget(divider());
    column->addWidget(makeTargetRow());
    // Kept as a member so that refresh() can hide the label and both steppers together.
    rangeRow_ = makeRangeRow();
    column->addWidget(rangeRow_);

    subtitle_ = surfaceLabel(studioFont(StudioTextStyle::caption), SmartVisualStyle::accent().withOpacity(0.9), true);
    auto* speed = new QHBoxLayout;
    speed->setSpacing(8);
    speed->addWidget(subtitle_, 1);
    // showSpeed() inserts the badge at the front of this row, so the pointer has to be set before
    // the first refresh().
    speedRow_ = speed;
    column->addLayout(speed);
    // Comes last, because refresh() uses the widgets made by all three row builders as well as the
    // subtitle and its row.
    refresh();
}

// The labels and buttons get their texts in showTexts(). All four buttons share one row, and
// refresh() shows either pause and stop or the two start buttons.
QWidget* SurfaceControlsCard::makeHeader() {
    title_ = surfaceLabel(vyra::vyraSystemFont(15, QFont::Bold), vyra::VyraColor::white(1), true);
    readOnlyBadge_ = new SurfaceCapsuleBadge(8, 3);
    description_ = surfaceLabel(studioFont(StudioTextStyle::caption), vyra::VyraGlassTokens::textSecondary(), true);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(title_);
    titleRow->addWidget(readOnlyBadge_);
    titleRow->addStretch(1);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addLayout(titleRow);
    heading->addWidget(description_);

    const auto buttonFont = studioFont(StudioTextStyle::subheadline, QFont::DemiBold);
    pause_ = surfaceButton("pause.fill", vyra::VyraGlassButtonStyle{}, buttonFont);
    stop_ = surfaceButton("stop.fill", vyra::VyraGlassButtonStyle{}, buttonFont);
    deepScan_ = surfaceButton("magnifyingglass.circle.fill", vyra::VyraGlassButtonStyle{}, buttonFont);
    start_ = surfaceButton("play.fill", vyra::VyraPrimaryButtonStyle{}, buttonFont);
    // The same button pauses and resumes, so the handler toggles and showTexts() picks the
    // matching caption.
    connect(pause_, &QAbstractButton::clicked, this, [this] { viewModel_.toggleSurfacePause(); });
    connect(stop_, &QAbstractButton::clicked, this, [this] { viewModel_.cancelSurfaceScan(); });
    connect(deepScan_, &QAbstractButton::clicked, this, [this] { viewModel_.startDeepSurfaceScan(); });
    connect(start_, &QAbstractButton::clicked, this, [this] { viewModel_.startSurfaceScan(); });

    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addLayout(heading, 1);
    row->addSpacing(8);
    for (auto* button : {pause_, stop_, deepScan_, start_}) row->addWidget(button, 0, Qt::AlignTop);
    return widget;
}

QWidget* SurfaceControlsCard::makeTargetRow() {
    modeLabel_ = fieldLabel();
    modePicker_ = new QComboBox;
    modePicker_->setFixedWidth(modePickerWidth);
    // One empty row per mode, made once. showTexts() fills in the titles, so a change of language
    // renames rows without rebuilding the list or losing the selection.
    for (std::size_t i = 0; i < scanModes().size(); ++i) modePicker_->addItem(QString());
    modePicker_->setFont(studioFont(StudioTextStyle::caption));
    vyra::vyraStyleGlassPopUp(modePicker_);
    // activated is emitted for a choice by the user and not for setCurrentIndex, so refresh() can
    // move the selection without writing it back to the view model.
    connect(modePicker_, &QComboBox::activated, this,
            [this](int index) { viewModel_.setSurfaceScanMode(scanModes()[static_cast<std::size_t>(index)]); });
    auto* mode = labelledColumn(modeLabel_);
    mode->addWidget(modePicker_);

    targetLabel_ = fieldLabel();
    target_ = new QLineEdit;
    vyra::vyraGlassInputField(target_, 6, 8, 4);
    target_->setFont(studioFont(StudioTextStyle::caption));
    // textEdited is not emitted by setText, so a path put in by refresh() does not return here as
    // if it had been typed.
    connect(target_, &QLineEdit::textEdited, this,
            [this](const QString& text) { viewModel_.setSurfaceCustomPath(text.toStdString()); });
    browse_ =
        surfaceButton("folder", vyra::VyraGlassButtonStyle{}, studioFont(StudioTextStyle::caption, QFont::DemiBold));
    connect(browse_, &QAbstractButton::clicked, this, [this] { viewModel_.pickCustomSurfaceTarget(); });
    clear_ =
        new vyra::VyraSymbolButton("xmark.circle.fill", 14, vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    // Clears just the view model's path; the field is emptied and this button hidden at the next
    // refresh().
    connect(clear_, &QAbstractButton::clicked, this, [this] { viewModel_.setSurfaceCustomPath(""); });
    auto* field = new QHBoxLayout;
    field->setSpacing(6);
    field->addWidget(target_, 1);
    field->addWidget(browse_);
    field->addWidget(clear_);
    auto* target = labelledColumn(targetLabel_);
    target->addLayout(field);

    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addLayout(mode);
    row->addLayout(target, 1);
    return widget;
}

QWidget* SurfaceControlsCard::makeRangeRow() {
    rangeLabel_ =
        surfaceLabel(studioMonospacedFont(StudioTextStyle::caption, QFont::Bold), vyra::VyraColor::white(0.9));
    rangeLabel_->setFixedWidth(rangeLabelWidth);
    // Each stepper changes one end and passes the other as the view model holds it at that moment,
    // not as it was when the row was built.
    startStepper_ = new SurfaceRangeStepper(
        [this](double start) { viewModel_.setSurfaceRange(start, viewModel_.surfaceRangeEndPercent()); });
    endStepper_ = new SurfaceRangeStepper(
        [this](double end) { viewModel_.setSurfaceRange(viewModel_.surfaceRangeStartPercent(), end); });
    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(rangeLabel_);
    row->addWidget(startStepper_);
    row->addWidget(endStepper_);
    row->addStretch(1);
    return widget;
}

// Defined here rather than in the header, where the button's class is only declared and could not
// be converted to QWidget*.
QWidget* SurfaceControlsCard::clearButton() const { return clear_; }

// Safe to repeat at any time: it derives the card's state from the view model and sends nothing
// back to it.
void SurfaceControlsCard::refresh() {
    showTexts();
    const bool scanning = viewModel_.isSurfaceScanning();
    pause_->setVisible(scanning);
    stop_->setVisible(scanning);
    deepScan_->setVisible(!scanning);
    start_->setVisible(!scanning);
    // What the scan reads must not change while it runs. The casts give the braced list a single
    // element type, which the loop needs.
    for (QWidget* choice :
         {static_cast<QWidget*>(modePicker_), static_cast<QWidget*>(target_), static_cast<QWidget*>(browse_),
          static_cast<QWidget*>(startStepper_), static_cast<QWidget*>(endStepper_)}) {
        choice->setEnabled(!scanning);
    }

    // A typed device node is offered the raw modes only.
    const bool device = viewModel_.surfaceTargetIsDevice();
    // A QComboBox has a QStandardItemModel by default. With another kind of model the cast gives
    // null and the loop below does nothing.
    auto* modes = qobject_cast<QStandardItemModel*>(modePicker_->model());
    for (std::size_t i = 0; modes && i < scanModes().size(); ++i) {
        // File-based modes are greyed out rather than removed, so row numbers keep matching
        // scanModes().
        modes->item(static_cast<int>(i))->setEnabled(!(device && isFileBased(scanModes()[i])));
    }
    const auto mode = viewModel_.surfaceScanMode();
    const auto modeIndex = static_cast<int>(std::ranges::find(scanModes(), mode) - scanModes().begin());
    if (modePicker_->currentIndex() != modeIndex) modePicker_->setCurrentIndex(modeIndex);
    const auto path = QString::fromStdString(viewModel_.surfaceCustomPath());
    // setText moves the cursor to the end, so it is skipped when the field already shows the view
    // model's path.
    if (target_->text() != path) target_->setText(path);
    clear_->setVisible(!path.isEmpty());

    const double start = viewModel_.surfaceRangeStartPercent();
    const double end = viewModel_.surfaceRangeEndPercent();
    // The range belongs to the raw modes. The steppers are still updated while hidden, so they are
    // right when the row comes back.
    rangeRow_->setVisible(!isFileBased(mode));
    // The limits of each stepper depend on the other end, so both are set again whenever either
    // may have moved. With a range of 20 to 60, the start may go up to 55 and the end down to 25.
    startStepper_->setState(surfaceRangeStartLabel(start, viewModel_.language()), start, surfaceRangeStartBounds(end));
    endStepper_->setState(surfaceRangeEndLabel(end, viewModel_.language()), end, surfaceRangeEndBounds(start));
    showSpeed();
}

// Sets the texts again on each refresh(), so a change of language or a switch between paused and
// running needs no handling of its own.
void SurfaceControlsCard::showTexts() {
    const auto language = viewModel_.language();
    const auto text = [language](std::string_view en, std::string_view tr) {
        return studioText(en, tr, language);
    };
    setSurfaceLabel(title_, text("Bad-Sector & Latency Scanner", "Bozuk Sektör ve Gecikme Tarayıcı"),
                    vyra::VyraColor::white(1));
    readOnlyBadge_->setBadge(text("READ-ONLY", "SALT-OKUNUR"), SmartVisualStyle::accent(), 0.2);
    setSurfaceLabel(description_,
                    text("Measures real uncached (O_DIRECT) read latency block-by-block to detect bad sectors and "
                         "dying zones before total failure — never writes a single byte.",
                         "Önbelleksiz (O_DIRECT) gerçek okuma gecikmesini blok blok ölçerek bozuk sektörleri ve "
                         "zayıflayan bölgeleri tamamen çökmeden yakalar — diske tek bir bayt bile yazmaz."),
                    vyra::VyraGlassTokens::textSecondary());
    const bool paused = viewModel_.isSurfacePaused();
    setSurfaceButton(pause_, paused ? text("Resume", "Devam Et") : text("Pause", "Duraklat"),
                     paused ? "play.fill" : "pause.fill");
    setSurfaceButton(stop_, text("Stop Scan", "Durdur"), "stop.fill");
    setSurfaceButton(deepScan_, text("Deep Scan (Slow)", "Derin Tarama (Yavaş)"), "magnifyingglass.circle.fill");
    deepScan_->setToolTip(QString::fromStdString(
        text("Start exhaustive byte-by-byte Deep Scan (Slow / Ultra Slow)",
             "Tüm dosya/sektörlerde bayt-bayt gerçek Derin Tarama başlat (Yavaş / Ultra Yavaş)")));
    setSurfaceButton(start_, text("Start Surface Scan", "Taramayı Başlat"), "play.fill");
    setSurfaceLabel(modeLabel_, text("Scan Mode", "Tarama Modu"), vyra::VyraGlassTokens::textSecondary());
    for (std::size_t i = 0; i < scanModes().size(); ++i) {
        const auto title = QString::fromStdString(surfaceModeTitle(scanModes()[i], language));
        // Rows whose title is already right are left alone, which spares the picker a model change
        // on each refresh.
        if (modePicker_->itemText(static_cast<int>(i)) != title) modePicker_->setItemText(static_cast<int>(i), title);
    }
    setSurfaceLabel(targetLabel_,
                    text("Target (Selected Drive or Custom Image/Folder)", "Hedef (Seçili Disk veya Özel İmaj/Klasör)"),
                    vyra::VyraGlassTokens::textSecondary());
    const auto* selected = viewModel_.selectedDrive();
    // Without a selected drive there is no id to look up. The path stays empty and the placeholder
    // becomes a prompt.
    const auto devicePath = selected ? viewModel_.shownDevicePath(selected->id) : std::string();
    const auto placeholder = QString::fromStdString(surfaceTargetPlaceholder(selected, devicePath, language));
    if (target_->placeholderText() != placeholder) target_->setPlaceholderText(placeholder);
    setSurfaceButton(browse_, text("Browse…", "Göz At…"), "folder");
    setSurfaceLabel(
        rangeLabel_,
        surfaceRangeLabel(viewModel_.surfaceRangeStartPercent(), viewModel_.surfaceRangeEndPercent(), language),
        vyra::VyraColor::white(0.9));
}

// The subtitle is updated in place, but the badge receives its tier, language and duration through
// its constructor, so a new one is needed when the mode or the language changes.
void SurfaceControlsCard::showSpeed() {
    const auto mode = viewModel_.surfaceScanMode();
    const auto language = viewModel_.language();
    setSurfaceLabel(subtitle_, surfaceModeSubtitle(mode, language), SmartVisualStyle::accent().withOpacity(0.9));
    // speedShown_ is empty before the first call and equals no pair, so the first badge is always
    // built. Later calls with the same pair keep the badge.
    if (speedShown_ == std::pair(mode, language)) return;
    // Deleting a widget also takes it out of its layout, so the new badge at index 0 again stands
    // directly before the subtitle. On the first call the pointer is null and delete does nothing.
    delete speedBadge_;
    speedBadge_ = new ScanSpeedBadge(speedTier(mode), language, surfaceModeDuration(mode, language));
    speedRow_->insertWidget(0, speedBadge_, 0, Qt::AlignVCenter);
    speedShown_ = std::pair(mode, language);
}

}  // namespace drevon::app
