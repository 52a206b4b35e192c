/*
 * Shows what keeps the selected drive from being ejected, as a header with its buttons above a
 * body that depends on the state of the inspection. Signals of the view model lead to refresh,
 * which either clears the slot or builds a new card from the current state; nothing is compared or
 * updated in place. The buttons do not alter the card themselves: they call the view model, and
 * the card changes when it signals back. The list of blocking processes also lives there, not
 * here.
 */
#include "DrevonApp/Views/EjectBlockersCard.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ActiveOperationStatusBox.hpp"
#include "DrevonApp/Views/DriveActionsPresentation.hpp"
#include "DrevonApp/Views/HealthOverviewPresentation.hpp"
#include "DrevonApp/Views/HealthOverviewStyle.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSymbolLabel.hpp"
#include "VyraKit/Design/VyraSymbolButton.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

// The symbol, the tint and the retry button all hang on blockersPresent, so an empty list gives a
// header with the close button only. The title takes the stretch and pushes the buttons to the
// right edge.
QWidget* header(const DriveDiagnosticReport& drive, RedidIvuzuvViewModel& viewModel, bool blockersPresent) {
    const auto language = viewModel.language();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto title = blockerInspectorTitle(viewModel.shownDevicePath(drive.id), language);
    layout->addWidget(new vyra::VyraSymbolLabel(blockerInspectorSymbol(blockersPresent), qtText(title),
                                                studioFont(StudioTextStyle::caption, QFont::Bold),
                                                studioColor(blockerInspectorTint(blockersPresent))),
                      1, Qt::AlignVCenter);
    if (blockersPresent) {
        auto* retry = new vyra::VyraButton(qtText(vyra::vyraText("Retry Eject", "Tekrar Çıkar", std::nullopt, language)),
                                           vyra::VyraGlassButtonStyle{.isActive = false});
        retry->setSymbol("eject.fill");
        retry->setLabelFont(studioFont(StudioTextStyle::caption2, QFont::Bold));
        // The eject acts on whatever drive is selected at the time of the click; no drive is
        // captured, so the handler holds no reference to the report the header was built from.
        QObject::connect(retry, &QAbstractButton::clicked, &viewModel, [&viewModel] { viewModel.safeEjectSelectedDrive(); });
        layout->addWidget(retry, 0, Qt::AlignVCenter);
    }
    auto* close = new vyra::VyraSymbolButton("xmark.circle.fill", 14, vyra::toQColor(vyra::VyraGlassTokens::textSecondary()));
    // Closing discards the result in the view model rather than hiding the widget, since a hidden
    // card would come back with the next refresh.
    QObject::connect(close, &QAbstractButton::clicked, &viewModel, [&viewModel] { viewModel.clearEjectBlockers(); });
    layout->addWidget(close, 0, Qt::AlignVCenter);
    return row;
}

// One process: its name and counts on the first line, and below them one of the paths it holds
// open.
QWidget* blockerRow(const VolumeBlockerProcess& process, vyra::VyraLanguage language) {
    const auto orange = StudioColors::orange();
    auto* plate = new SmartPlate(8);
    plate->setColors(studioColor(orange, 0.09), Qt::transparent, 0);
    auto* column = new QVBoxLayout(plate);
    column->setContentsMargins(7, 7, 7, 7);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* name = new SmartLineLabel(studioFont(StudioTextStyle::caption, QFont::Bold), Qt::white);
    name->setText(qtText(process.processName));
    top->addWidget(name, 1, Qt::AlignVCenter);
    auto* counts = new SmartLineLabel(vyra::vyraMonospacedFont(10, QFont::Normal), studioColor(orange));
    counts->setText(qtText(blockerCountText(process, language)));
    // The counts keep their own size, so a long process name can use only the width left over and
    // cannot squeeze them.
    counts->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    top->addWidget(counts, 0, Qt::AlignVCenter);
    column->addLayout(top);
    // A process may come without a path, and front() on an empty list is undefined, so the second
    // line is left out then. With several paths only the first is shown.
    if (!process.openPaths.empty()) {
        column->addWidget(new vyra::VyraElidedLabel(
            qtText(process.openPaths.front()),
            {.font = vyra::vyraMonospacedFont(10, QFont::Normal),
             .color = vyra::toQColor(vyra::VyraGlassTokens::textSecondary()),
             .elide = Qt::ElideMiddle,
             .maximumLines = 1,
             .minimumScale = 1}));
    }
    return plate;
}

// Picks one of three states: inspection running, nothing found, or a list of processes.
QWidget* body(const DriveDiagnosticReport& drive, const RedidIvuzuvViewModel& viewModel) {
    const auto language = viewModel.language();
    const auto text = [language](std::string_view en, std::string_view tr) {
        return studioText(en, tr, language);
    };
    // Must be tested before the list: while an inspection runs the list may be empty or still hold
    // the earlier result, and an empty one would be reported as all clear too early.
    if (viewModel.isInspectingBlockers()) {
        return new ActiveOperationStatusBox(
            qtText(text("Checking open file handles…", "Açık dosya tutamaçları taranıyor…")),
            qtText(text("Inspecting the kernel's open-file table without waking sleeping media.",
                        "Çekirdeğin açık dosya tablosu taranıyor.")));
    }
    const auto& processes = viewModel.ejectBlockerProcesses();
    if (processes.empty()) {
        return wrappingLabel(blockerAllClearText(drive.displayName(), language), studioFont(StudioTextStyle::caption),
                             vyra::VyraColor::white(0.88));
    }
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(wrappingLabel(text("Close or quit these apps before unplugging to avoid Unsafe Shutdowns and "
                                         "filesystem corruption:",
                                         "Ani Kapanma ve dosya sistemi bozulmasını önlemek için kabloyu çekmeden önce "
                                         "bu uygulamaları kapatın:"),
                                    studioFont(StudioTextStyle::caption2), vyra::VyraGlassTokens::textSecondary()));
    // Only the rows are limited by shownBlockers; the header judges by the full list.
    for (const auto& process : shownBlockers(processes)) column->addWidget(blockerRow(process, language));
    return list;
}

}  // namespace

// Besides the inspection's own signal, the card follows drives, selection and language, because
// the title names the drive and the texts are built in one language.
EjectBlockersCard::EjectBlockersCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SectionSlot(parent), viewModel_(viewModel) {
    for (const auto signal : {&RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::selectionChanged,
                              &RedidIvuzuvViewModel::languageChanged, &RedidIvuzuvViewModel::ejectBlockersChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    refresh();
}

// Runs on every signal and once from the constructor.
void EjectBlockersCard::refresh() {
    const auto* drive = viewModel_.selectedDrive();
    // The result belongs to one drive by its id, so selecting another drive clears the card
    // although the view model may still hold the result.
    if (!drive || !showsEjectBlockers(*drive, viewModel_.ejectBlockerDriveID())) {
        setContent(nullptr);
        return;
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The tint follows the last published list, also while a new inspection runs.
    column->addWidget(header(*drive, viewModel_, !viewModel_.ejectBlockerProcesses().empty()));
    // The body looks at the running inspection itself, so the two halves can differ: with two
    // blockers left from before and a new inspection under way, the header still offers the retry
    // while the body shows the status box.
    column->addWidget(body(*drive, viewModel_));
    setContent(new SmartGlassCard(13, content));
}

}  // namespace drevon::app
