/*
 * Builds two scrolling tabs over one shared view model: a column of history and report cards, and
 * the settings. The history tab only creates and stacks its cards, each of which gets the view
 * model itself. The settings tab builds its rows once without texts, and a single refresh then
 * fills in texts, values and visibility from the view model. User input goes the other way: a
 * row's callback changes the view model, and the view model's signals lead back to refresh. Only
 * the version view is replaced as a whole, when the language changes.
 */
#include "DrevonApp/Views/HistoryAndSettingsViews.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/AuditAndExportCards.hpp"
#include "DrevonApp/Views/FleetMatrixCard.hpp"
#include "DrevonApp/Views/HistoryCardParts.hpp"
#include "DrevonApp/Views/SettingsControls.hpp"
#include "DrevonApp/Views/SettingsPresentation.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonApp/Views/SmartGlassScrollArea.hpp"
#include "DrevonApp/Views/StoredHistoryCards.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TrendChartCard.hpp"
#include "HostPlatform/Bundle.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraVersionAndLogsView.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

constexpr int tabPadding = 20;
constexpr int cardSpacing = 16;
constexpr int versionViewWidth = 320;
constexpr double versionViewCornerRadius = 14;
// The check interval's row comes after the three thresholds and shows only while the periodic check is on.
constexpr std::size_t intervalStepper = 3;

// A column of cards in a scroll area that lets the tab's ground show through.
QVBoxLayout* scrollingColumn(QWidget* tab) {
    // The layout is installed on this widget, so a caller that gets only the column back can still
    // reach the widget through the column's parentWidget().
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(tabPadding, tabPadding, tabPadding, tabPadding);
    column->setSpacing(cardSpacing);
    scrollingTabContent(tab, content);
    return column;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    // The colour is written with its alpha, since the plain #RRGGBB form would drop it and turn a
    // translucent line opaque.
    line->setStyleSheet(
        QString("background: %1;").arg(vyra::toQColor(vyra::VyraGlassTokens::borderSubtle()).name(QColor::HexArgb)));
    return line;
}

// The kit's version and logs view, with rounded corners: at most 320 wide and as tall as its cards, which the tab
// scrolls with the rest.
class RoundedVersionView : public QWidget {
public:
    explicit RoundedVersionView(QWidget* inner) {
        setMaximumWidth(versionViewWidth);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(inner);
    }

protected:
    // The mask is cut for one exact size, so it has to be made again on every resize; an old one
    // would clip a grown view or leave corners square on a shrunken one. A mask either shows a
    // pixel or hides it, so the rounded edge isn't smoothed.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), versionViewCornerRadius, versionViewCornerRadius);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
};

}  // namespace

HistoryAndReportsView::HistoryAndReportsView(RedidIvuzuvViewModel& viewModel, QWidget* parent) : QWidget(parent) {
    auto* column = scrollingColumn(this);
    auto* content = column->parentWidget();
    // Each card is made inside the tab, so that one hiding or showing itself never opens a window of its own.
    auditCard_ = new FullSystemAuditCard(viewModel, content);
    exportCard_ = new ExportReportCard(viewModel, content);
    fleetCard_ = new FleetMatrixCard(viewModel, content);
    trendCard_ = new TrendChartCard(viewModel, content);
    savedScansCard_ = new SavedScansCard(viewModel, content);
    historyCard_ = new HealthHistoryCard(viewModel, content);
    // The order of this list is the order of the cards from top to bottom.
    for (QWidget* card : std::initializer_list<QWidget*>{auditCard_, exportCard_, fleetCard_, trendCard_,
                                                          savedScansCard_, historyCard_}) {
        column->addWidget(card);
    }
    // Takes up spare height, so that a short column stays at the top and its cards aren't spread
    // out.
    column->addStretch(1);
}

// The order matters here: both cards must exist before refresh runs, because it writes to their
// labels, rows and button without checking the pointers. The version slot likewise has to be
// created before rebuildVersionView fills it.
SmartSettingsView::SmartSettingsView(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    auto* column = scrollingColumn(this);
    column->addWidget(thresholdsCard());
    column->addWidget(smartctlCard());
    versionSlot_ = new QVBoxLayout;
    versionSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(versionSlot_);
    column->addStretch(1);
    rebuildVersionView();
    // These signals share one handler that redraws everything, so no signal needs to know which
    // rows it affects. The connections have this view as their context and end when it is
    // destroyed.
    for (const auto signal : {&RedidIvuzuvViewModel::settingsChanged, &RedidIvuzuvViewModel::launchAtLoginChanged,
                              &RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::languageChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    // A language change has a second handler because the version view is given its language when
    // it is constructed, so new texts need a new view.
    connect(&viewModel_, &RedidIvuzuvViewModel::languageChanged, this, [this] { rebuildVersionView(); });
    refresh();
}

// Creates the rows and stores them by index. The index is the link to refresh, which sets each
// label and value by the same number: a switch moved to another index here needs the same move
// there, or it would show one setting and change another. The order on screen is separate and
// follows the addWidget calls.
QWidget* SmartSettingsView::thresholdsCard() {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(14);
    thresholdsTitle_ = vyra::vyraTextLabel({}, historyHeadlineFont(), vyra::VyraColor::white(1));
    thresholdsTitle_->setWordWrap(true);
    stack->addWidget(thresholdsTitle_);
    // The row gets its secondary label here for good, while refresh supplies the main label and
    // the value. The callback captures the index by value, as the parameter is gone by the time a
    // button is pressed.
    const auto stepperRow = [this](std::size_t index) {
        const auto field = settingsStepperFields()[index];
        steppers_[index] = new SettingsStepperRow(settingsStepper(field).secondaryLabel,
                                                  [this, index](int direction) { step(index, direction); });
        return steppers_[index];
    };
    const auto switchRow = [this](std::size_t index, std::function<void(bool)> apply) {
        switches_[index] = new SettingsSwitchRow([this, apply = std::move(apply)](bool isOn) {
            apply(isOn);
            // A login item the system refused shows what the system holds.
            refresh();
        });
        return switches_[index];
    };
    // Makes the callback for a switch backed by one bool of the settings. It starts from the
    // current settings at the moment of the click, not from a copy taken at build time, so the
    // other fields keep their latest values.
    const auto saving = [this](bool SmartMonitorSettings::*field) {
        return [this, field](bool isOn) {
            auto settings = viewModel_.settings();
            settings.*field = isOn;
            viewModel_.setSettings(settings);
            viewModel_.saveSettings();
        };
    };
    // Adds steppers 0 to 2; the interval stepper, index 3, follows below the periodic check switch
    // that controls whether it shows.
    for (std::size_t index = 0; index < intervalStepper; ++index) stack->addWidget(stepperRow(index));
    stack->addWidget(divider());
    stack->addWidget(switchRow(0, saving(&SmartMonitorSettings::enablePeriodicCheck)));
    stack->addWidget(stepperRow(intervalStepper));
    stack->addWidget(switchRow(1, saving(&SmartMonitorSettings::notifyOnCriticalAlert)));
    // This switch has its own call because the login item isn't written through the settings
    // struct as the other three are.
    stack->addWidget(switchRow(2, [this](bool isOn) { viewModel_.setLaunchAtLogin(isOn); }));
    stack->addWidget(switchRow(3, saving(&SmartMonitorSettings::hideDockIcon)));
    return new SmartGlassCard(16, historyCardContent(stack));
}

// The labels and the button start empty; refresh gives them their texts and decides whether the
// button shows.
QWidget* SmartSettingsView::smartctlCard() {
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    smartctlTitle_ = vyra::vyraTextLabel({}, studioFont(StudioTextStyle::subheadline, QFont::Bold), vyra::VyraColor::white(1));
    smartctlTitle_->setWordWrap(true);
    smartctlStatus_ =
        vyra::vyraTextLabel({}, studioFont(StudioTextStyle::caption), vyra::VyraGlassTokens::textSecondary());
    smartctlStatus_->setWordWrap(true);
    texts->addWidget(smartctlTitle_);
    texts->addWidget(smartctlStatus_);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // The stretch lets the texts take the free width and wrap inside it, while the button keeps
    // its own size at the right.
    row->addLayout(texts, 1);
    copyBrewButton_ = new vyra::VyraButton({}, vyra::VyraGlassButtonStyle{.isActive = false});
    connect(copyBrewButton_, &QAbstractButton::clicked, &viewModel_, [this] { viewModel_.copySmartctlInstallCommand(); });
    row->addWidget(copyBrewButton_, 0, Qt::AlignVCenter);
    return new SmartGlassCard(16, historyCardContent(row));
}

// Works on a copy of the settings and writes it back only if there is a next value, so a press
// that leads nowhere neither changes nor saves anything. The rows aren't redrawn here; that is
// left to the settingsChanged connection.
void SmartSettingsView::step(std::size_t stepperIndex, int direction) {
    const auto field = settingsStepperFields()[stepperIndex];
    auto settings = viewModel_.settings();
    const auto next = steppedValue(settingsStepper(field), stepperValue(settings, field), direction);
    if (!next) return;
    setStepperValue(settings, field, *next);
    viewModel_.setSettings(settings);
    viewModel_.saveSettings();
}

// Reads everything anew from the view model and can run at any time after construction. It only
// updates existing widgets, so repeated calls add nothing to the layouts.
void SmartSettingsView::refresh() {
    const auto language = viewModel_.language();
    const auto text = qtTexts(language);
    const auto& settings = viewModel_.settings();
    thresholdsTitle_->setText(text("Alert Thresholds & Zero-CPU Background Guard",
                                   "Uyarı Eşikleri ve Sıfır-CPU Arka Plan Koruması"));
    for (std::size_t index = 0; index < steppers_.size(); ++index) {
        const auto field = settingsStepperFields()[index];
        const auto& stepper = settingsStepper(field);
        const auto value = stepperValue(settings, field);
        // Whether a step down or up exists is asked with the same steppedValue that step uses, so
        // what the row is told matches what a press would do.
        steppers_[index]->display(text(stepper.labelEN, stepper.labelTR),
                                  QString::fromStdString(stepperValueText(stepper, value)),
                                  steppedValue(stepper, value, -1).has_value(),
                                  steppedValue(stepper, value, +1).has_value());
    }
    // The loop above has already updated the interval row even while it is hidden, so it shows the
    // current value as soon as the periodic check is turned on.
    steppers_[intervalStepper]->setVisible(settings.enablePeriodicCheck);
    switches_[0]->display(text("Enable Optional Periodic S.M.A.R.T. Sentinel Check (Off by default for 0.0% idle CPU)",
                               "İsteğe Bağlı Periyodik S.M.A.R.T. Kontrolünü Aç (%0.0 boşta CPU için varsayılan kapalı)"),
                          settings.enablePeriodicCheck);
    switches_[1]->display(text("Send Desktop Notification on Critical Drive Failure",
                               "Kritik Disk Arızasında Masaüstü Bildirimi Gönder"),
                          settings.notifyOnCriticalAlert);
    switches_[2]->display(text("Launch Drevon Automatically at Login (0.0% Idle CPU)",
                               "Oturum Açılışında Drevon'ı Otomatik Başlat (%0.0 Boşta CPU)"),
                          viewModel_.launchAtLoginEnabled());
    // Without a tray icon the taskbar entry is the only way back to a hidden window.
    switches_[3]->display(text("Hide Dock Icon (Menu Bar Guard Only)", "Dock İkonunu Gizle (Yalnızca Menü Çubuğu)"),
                          settings.hideDockIcon,
                          viewModel_.isTrayIconShown()
                              ? QString()
                              : text("Needs a system tray: this desktop shows none.",
                                     "Sistem tepsisi gerekir: bu masaüstünde yok."));

    smartctlTitle_->setText(text("Optional USB-SATA Bridge Helper (smartmontools)",
                                 "İsteğe Bağlı USB-SATA Köprü Desteği (smartmontools)"));
    smartctlStatus_->setText(QString::fromStdString(
        smartctlStatusLine(viewModel_.isSmartctlInstalled(), viewModel_.smartctlPath(), language)));
    copyBrewButton_->setText(text("Copy apt Command", "apt Komutunu Kopyala"));
    // The install command is offered only while the tool isn't found; the status line above stays
    // in both cases.
    copyBrewButton_->setVisible(!viewModel_.isSmartctlInstalled());
}

// Empties the slot before filling it, otherwise each language change would add another version
// view below the last. The slot keeps its place in the column, so the new view appears where the
// old one was.
void SmartSettingsView::rebuildVersionView() {
    clearHistoryLayout(versionSlot_);
    auto* versions = new vyra::VyraVersionAndLogsView(
        "Drevon", vyra::VyraAppVersion::current(host::Bundle::main(), "1.0.0", "100"), viewModel_.logger(),
        vyra::VyraProductPalette::deepEmerald, viewModel_.language(), {});
    // Beside a stretch, so the view's height is worked out for the width it gets.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new RoundedVersionView(versions));
    row->addStretch();
    versionSlot_->addLayout(row);
}

}  // namespace drevon::app
