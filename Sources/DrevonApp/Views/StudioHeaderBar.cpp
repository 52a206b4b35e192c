/*
 * Builds the header row once and afterwards only updates it from the view model. Drive, loading,
 * audit and settings signals all lead to refresh(), which sets every text, enabled state and
 * visibility again from current values. The version badge and the language menu are the exception:
 * they are replaced when the language changes. Clicks go straight to the view model, and their
 * effects return through its signals.
 */
#include "DrevonApp/Views/StudioHeaderBar.hpp"

#include <QHBoxLayout>


#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/SmartSpinner.hpp"
#include "DrevonApp/Views/StudioHeaderPresentation.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "HostPlatform/Bundle.hpp"
#include "VyraKit/Design/VyraBrandMark.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraLanguageMenuButton.hpp"
#include "VyraKit/Design/VyraVersionBadgeButton.hpp"

namespace drevon::app {

namespace {

constexpr int spinnerSide = 14;

// Buttons start without text. refresh() labels the report and audit buttons in the current
// language, while the refresh button keeps its symbol alone and explains itself by a tooltip.
vyra::VyraButton* button(const char* symbol, vyra::VyraButtonStyle style) {
    auto* made = new vyra::VyraButton({}, style);
    made->setSymbol(symbol);
    made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return made;
}

}  // namespace

StudioHeaderBar::StudioHeaderBar(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    // Kept as a member because rebuildLanguageControls() later appends the version badge after the
    // name.
    identity_ = new QHBoxLayout;
    identity_->setSpacing(8);
    identity_->addWidget(new vyra::VyraBrandMark(24, vyra::VyraBrandMarkStyle::app(vyra::VyraAppIdentity::drevon)),
                         0, Qt::AlignVCenter);
    auto* name = new SmartLineLabel(vyra::vyraSystemFont(15, QFont::Bold), Qt::white);
    name->setText(QStringLiteral("Drevon"));
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    identity_->addWidget(name, 0, Qt::AlignVCenter);
    row->addLayout(identity_);

    chip_ = new SmartPlate(std::nullopt);
    chip_->setColors(vyra::toQColor(vyra::VyraGlassTokens::surface1()),
                     vyra::toQColor(vyra::VyraGlassTokens::borderSubtle()), 0.8);
    chipDot_ = new SmartPlate(std::nullopt);
    chipDot_->setFixedSize(7, 7);
    const auto chipFont = vyra::vyraMonospacedFont(studioTextPoints(StudioTextStyle::caption), QFont::DemiBold);
    chipHealth_ = new SmartLineLabel(chipFont, Qt::white);
    chipTemperature_ = new SmartLineLabel(chipFont, Qt::white);
    auto* chipRow = new QHBoxLayout(chip_);
    chipRow->setContentsMargins(10, 4, 10, 4);
    chipRow->setSpacing(6);
    chipRow->addWidget(chipDot_, 0, Qt::AlignVCenter);
    chipRow->addWidget(chipHealth_, 0, Qt::AlignVCenter);
    chipRow->addWidget(chipTemperature_, 0, Qt::AlignVCenter);
    chip_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(chip_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which holds the identity and chip at the left and the
    // actions at the right.
    row->addStretch(1);

    actions_ = new QHBoxLayout;
    actions_->setSpacing(6);
    report_ = button("doc.richtext", vyra::VyraGlassButtonStyle{});
    audit_ = button("checkmark.shield.fill", vyra::VyraPrimaryButtonStyle{});
    auditSpinner_ = new SmartSpinner(spinnerSide, Qt::white);
    refresh_ = button("arrow.clockwise", vyra::VyraGlassButtonStyle{});
    refreshSpinner_ = new SmartSpinner(spinnerSide, Qt::white);
    // Each spinner sits next to the button it stands in for. A hidden widget takes no room in the
    // layout, so showing one of the pair at a time looks like a swap in place. The casts give the
    // list a single element type, which the loop needs.
    for (QWidget* control : {static_cast<QWidget*>(report_), static_cast<QWidget*>(audit_),
                             static_cast<QWidget*>(auditSpinner_), static_cast<QWidget*>(refresh_),
                             static_cast<QWidget*>(refreshSpinner_)}) {
        actions_->addWidget(control, 0, Qt::AlignVCenter);
    }
    row->addLayout(actions_);

    connect(report_, &QAbstractButton::clicked, this, [this] { viewModel_.exportHTMLReport(); });
    connect(audit_, &QAbstractButton::clicked, this, [this] {
        // The history tab is opened before the audit starts, so it is already the active tab when
        // the audit begins.
        viewModel_.setActiveTab(DrevonTab::historyAndReports);
        viewModel_.runFullSystemAudit();
    });
    connect(refresh_, &QAbstractButton::clicked, this, [this] { viewModel_.refreshAllDrives(); });

    // These signals share one pointer type, so one loop can connect them all. Settings belong here
    // because the chip's temperature colour depends on the warning and critical limits.
    for (const auto signal : {&RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::loadingDrivesChanged,
                              &RedidIvuzuvViewModel::fullAuditChanged, &RedidIvuzuvViewModel::settingsChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    connect(&viewModel_, &RedidIvuzuvViewModel::languageChanged, this, [this] {
        // The controls that are fixed to a language are replaced first, then refresh() renews the
        // texts of those that stay.
        rebuildLanguageControls();
        refresh();
    });
    // The first badge and menu are made here too, so the constructor and a language change share
    // one path.
    rebuildLanguageControls();
    refresh();
}

void StudioHeaderBar::rebuildLanguageControls() {
    const auto language = viewModel_.language();
    // On the first call this is null, and deleting null does nothing. Later, deleting the old
    // badge also takes it out of the layout, so the new one lands in the same place after the
    // name.
    delete versionBadge_;
    versionBadge_ = new vyra::VyraVersionBadgeButton(
        "Drevon", vyra::VyraAppVersion::current(host::Bundle::main(), "1.0.0", "100"), nullptr,
        vyra::VyraProductPalette::deepEmerald, language, false, true);
    versionBadge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    identity_->addWidget(versionBadge_, 0, Qt::AlignVCenter);
    // The menu may be the one whose choice led here: it goes once its choice is over.
    if (languageMenu_) languageMenu_->deleteLater();
    // The handler captures the header bar and not the menu, since setLanguage() can lead back into
    // this method and retire the menu while its handler still runs. The current language is set
    // first, so the reason asked for afterwards concerns this very choice.
    languageMenu_ = new vyra::VyraLanguageMenuButton(language, [this](vyra::VyraLanguage chosen) {
        vyra::VyraLanguage::setCurrent(chosen);
        viewModel_.setLanguage(chosen);
        // The choice holds for this run all the same; the user learns that the next start will not keep it.
        if (const auto reason = vyra::VyraLanguage::unkeptPreferenceReason()) {
            // The message is written in the language just chosen, with the reason appended as it
            // was given.
            viewModel_.showToast(studioText("The language applies now but could not be kept for the next start: ",
                                            "Dil şimdi uygulandı ancak sonraki açılış için saklanamadı: ", chosen) +
                                     *reason,
                                 true);
        }
    });
    // The menu is appended last, which keeps it at the right end, after the refresh control.
    actions_->addWidget(languageMenu_, 0, Qt::AlignVCenter);
}

// Safe to call at any time and as often as needed, because nothing is carried over from the
// previous call.
void StudioHeaderBar::refresh() {
    const auto language = viewModel_.language();
    const auto text = qtTexts(language);
    report_->setText(text("HTML Report", "HTML Rapor"));
    audit_->setText(text("Full Audit", "Tam Denetim"));
    refresh_->setToolTip(text("Refresh All Drives & S.M.A.R.T.", "Tüm Diskleri ve S.M.A.R.T. Verilerini Yenile"));
    // The spinner takes over the tooltip, so hovering over that spot reads the same while the
    // drives load.
    refreshSpinner_->setToolTip(refresh_->toolTip());

    // Being enabled and being visible are separate: without drives the audit button stays in view
    // but greyed out, and only a running audit replaces it with the spinner.
    const auto actions = studioHeaderActions(viewModel_);
    report_->setEnabled(actions.reportEnabled);
    audit_->setEnabled(actions.auditEnabled);
    audit_->setVisible(!actions.auditBusy);
    auditSpinner_->setVisible(actions.auditBusy);
    refresh_->setEnabled(actions.refreshEnabled);
    refresh_->setVisible(!actions.refreshBusy);
    refreshSpinner_->setVisible(actions.refreshBusy);

    const auto chip = studioHealthChip(viewModel_);
    chip_->setVisible(chip.has_value());
    // With no scored drive the chip is hidden as a whole, so its old texts can stay until the next
    // call that has a chip.
    if (!chip) return;
    chipDot_->setColors(vyra::toQColor(chip->dotColor), Qt::transparent, 0);
    chipHealth_->setText(QString::fromStdString(chip->healthText));
    // Hiding the label, and not just emptying it, also removes the row's spacing before it.
    chipTemperature_->setVisible(chip->temperatureText.has_value());
    chipTemperature_->setText(QString::fromStdString(chip->temperatureText.value_or("")));
    chipTemperature_->setColor(vyra::toQColor(chip->temperatureColor));
}

}  // namespace drevon::app
