/*
 * Builds the header of the selected drive: a health ring, a column with name, chips and identity
 * texts, and a column of actions. Five view model signals all lead to refresh(), which compares
 * what the header depends on with what it last presented and rebuilds the whole content only on a
 * difference. The helpers below each create one part from the drive and keep no state. Their
 * buttons act on the view model directly, and the header changes again only through its signals.
 */
#include "DrevonApp/Views/HealthHeroHeaderCard.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/HealthOverviewPresentation.hpp"
#include "DrevonApp/Views/HealthOverviewStyle.hpp"
#include "DrevonApp/Views/HealthRingView.hpp"
#include "DrevonApp/Views/MetaChip.hpp"
#include "DrevonApp/Views/RescueActionPresentation.hpp"
#include "DrevonApp/Views/ShownHealth.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TintedBadge.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraFlowLayout.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

namespace {

// Room for the label alone; actionButton() adds the style's padding on both sides.
constexpr int actionLabelWidth = 130;
// Upper limit for the name's minimum width. A name 180 pixels wide may not shrink at all, while
// one of 400 may be squeezed down to 260.
constexpr int nameRoomKept = 260;

vyra::VyraButton* actionButton(const std::string& text, const std::string& symbol, vyra::VyraButtonStyle style) {
    auto* button = new vyra::VyraButton(qtText(text), style);
    button->setSymbol(symbol);
    // With a horizontal padding of 14 this gives 130 + 2 * 14 = 158. The shared minimum keeps
    // short and long labels at the same width; the padding is cut to whole pixels before doubling.
    button->setMinimumWidth(actionLabelWidth + 2 * static_cast<int>(vyra::buttonLook(style, false).horizontalPadding));
    return button;
}

QWidget* titleRow(const DriveDiagnosticReport& drive, const RedidIvuzuvViewModel& viewModel) {
    const auto language = viewModel.language();
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* name = new SmartLineLabel(title3Font(), Qt::white);
    name->setText(qtText(drive.displayName()));
    // The name keeps its room (up to a limit); the user's label gives way first.
    name->setMinimumWidth(std::min(name->sizeHint().width(), nameRoomKept));
    layout->addWidget(name, 0, Qt::AlignVCenter);
    const auto note = viewModel.userNote(drive);
    // A note can exist without a label, and an empty label would leave a bare tag badge.
    if (note && !note->customLabel.empty()) {
        layout->addWidget(new TintedBadge(qtText(note->customLabel),
                                          {.font = studioFont(StudioTextStyle::caption2, QFont::Bold),
                                           .tint = SmartVisualStyle::accent(),
                                           .fillOpacity = 0.18,
                                           .horizontalPadding = 8,
                                           .verticalPadding = 3,
                                           .symbol = "tag.fill"}),
                          0, Qt::AlignVCenter);
    }
    // The badge takes its word and tint from the same labels as the ring, so both show one grade.
    const auto labels = heroHealthLabels(drive, language);
    auto* grade = new TintedBadge(qtText(labels.grade),
                                  {.font = studioFont(StudioTextStyle::caption, QFont::Bold),
                                   .tint = SmartVisualStyle::color(labels.tint),
                                   .fillOpacity = 0.22,
                                   .horizontalPadding = 9,
                                   .verticalPadding = 3,
                                   .symbol = {}});
    grade->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(grade, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the name and badges stay together at the leading edge.
    layout->addStretch(1);
    return row;
}

// The chips and the identity texts wrap onto a second line when the header is narrow.
QWidget* chipRow(const DriveDiagnosticReport& drive, const std::string& devicePath, vyra::VyraLanguage language) {
    auto* row = new QWidget;
    auto* flow = new vyra::VyraFlowLayout(10, 6, row);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& chip : heroChips(drive, devicePath, language)) {
        flow->addWidget(new MetaChip(chip.symbol, qtText(chip.text)));
    }
    return row;
}

QWidget* identityRow(const DriveDiagnosticReport& drive) {
    const auto texts = heroIdentityTexts(drive);
    // Null tells identityColumn() to leave the row out, so no empty line and no extra spacing
    // appears.
    if (texts.empty()) return nullptr;
    auto* row = new QWidget;
    auto* flow = new vyra::VyraFlowLayout(14, 4, row);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& text : texts) {
        const auto color = text.inAccent ? SmartVisualStyle::accent() : vyra::VyraGlassTokens::textSecondary();
        flow->addWidget(vyra::vyraTextLabel(qtText(text.text), studioMonospacedFont(StudioTextStyle::caption), color));
    }
    return row;
}

QWidget* identityColumn(const DriveDiagnosticReport& drive, const RedidIvuzuvViewModel& viewModel) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(titleRow(drive, viewModel));
    layout->addWidget(chipRow(drive, viewModel.shownDevicePath(drive.id), viewModel.language()));
    if (auto* identity = identityRow(drive)) layout->addWidget(identity);
    // Expanding, so the spare width of the header goes to this column and not to the ring or the
    // actions.
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return column;
}

QWidget* actionColumn(const DriveDiagnosticReport& drive, RedidIvuzuvViewModel& viewModel) {
    const auto language = viewModel.language();
    const auto text = [language](std::string_view en, std::string_view tr) {
        return studioText(en, tr, language);
    };
    const vyra::VyraGlassButtonStyle glass{.isActive = false};
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* surface = actionButton(text("Surface Scan", "Yüzey Tara"), "square.grid.3x3.topleft.filled",
                                 vyra::VyraPrimaryButtonStyle{});
    // The view model is the context and the handlers capture no widget, so they hold nothing that
    // a rebuild of the header deletes. The connection itself ends with the button.
    QObject::connect(surface, &QAbstractButton::clicked, &viewModel,
                     [&viewModel] { viewModel.setActiveTab(DrevonTab::surfaceScan); });
    layout->addWidget(surface, 0, Qt::AlignRight);

    // At most one further action is offered; with `none` the column goes straight on to the eject
    // row.
    switch (heroSecondAction(drive)) {
        case HeroSecondAction::rescueData: {
            // Read once and captured below, so the click does what the label promised. A change of
            // this value is part of what refresh() compares, so the button is then built anew.
            const bool pelorin = viewModel.pelorinTakesLinks();
            const auto action = heroRescueAction(pelorin, language);
            auto* rescue = actionButton(action.label, "lifepreserver.fill", glass);
            rescue->setToolTip(qtText(action.toolTip));
            // The id is captured by value: the handler may run after the report it came from has
            // been replaced.
            QObject::connect(rescue, &QAbstractButton::clicked, &viewModel, [&viewModel, pelorin, id = drive.id] {
                if (pelorin) {
                    viewModel.openInPelorin(id);
                } else {
                    viewModel.copyDriveRescueCommand(id);
                }
            });
            layout->addWidget(rescue, 0, Qt::AlignRight);
            break;
        }
        case HeroSecondAction::verifyVolume: {
            auto* verify = actionButton(text("Verify Volume", "Birim Doğrula"), "checkmark.shield", glass);
            // The volume is copied out of the drive now, for use at click time. The dereference
            // relies on heroSecondAction() choosing this case only for a drive with a mounted
            // volume. On a click the tab is switched first, so the verification starts with its
            // own tab in front.
            QObject::connect(verify, &QAbstractButton::clicked, &viewModel,
                             [&viewModel, volume = *drive.firstMountedVolume()] {
                                 viewModel.setActiveTab(DrevonTab::integrityAndStress);
                                 viewModel.runVolumeVerify(volume);
                             });
            layout->addWidget(verify, 0, Qt::AlignRight);
            break;
        }
        case HeroSecondAction::none: break;
    }

    // Depends on the disk alone; these buttons can appear together with either second action or
    // with none.
    if (showsEjectActions(drive.physicalDisk)) {
        auto* ejectRow = new QHBoxLayout;
        ejectRow->setSpacing(6);
        auto* inspect = new vyra::VyraButton(QString(), glass);
        inspect->setSymbol("lock.open.trianglebadge.exclamationmark");
        inspect->setToolTip(qtText(text("Inspect which apps hold open files blocking Safe Eject",
                                        "Güvenli çıkarmayı engelleyen açık uygulamaları göster")));
        // The header always shows the selected drive, as it is now.
        QObject::connect(inspect, &QAbstractButton::clicked, &viewModel, [&viewModel] {
            // The selection is looked up at the click and may be empty by then, in which case
            // nothing happens.
            if (const auto* selected = viewModel.selectedDrive()) viewModel.inspectEjectBlockers(*selected);
        });
        auto* eject = new vyra::VyraButton(qtText(text("Safe Eject", "Güvenle Çıkar")), glass);
        eject->setSymbol("eject.fill");
        QObject::connect(eject, &QAbstractButton::clicked, &viewModel, [&viewModel] { viewModel.safeEjectSelectedDrive(); });
        ejectRow->addWidget(inspect, 0, Qt::AlignVCenter);
        ejectRow->addWidget(eject, 0, Qt::AlignVCenter);
        layout->addLayout(ejectRow);
        // addLayout() takes no alignment, so it is set afterwards; it has an effect only once the
        // row belongs to this layout.
        layout->setAlignment(ejectRow, Qt::AlignRight);
    }
    // The column keeps its natural width, which leaves the rest to the identity texts.
    column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return column;
}

}  // namespace

HealthHeroHeaderCard::HealthHeroHeaderCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SectionSlot(parent), viewModel_(viewModel) {
    // Each of these can alter a value that refresh() compares. A new input to the header needs its
    // signal here and its value in the tuple there; with one of them missing the header would go
    // stale.
    for (const auto signal : {&RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::selectionChanged,
                              &RedidIvuzuvViewModel::languageChanged, &RedidIvuzuvViewModel::driveNotesChanged,
                              &RedidIvuzuvViewModel::rescueToolChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    refresh();
}

void HealthHeroHeaderCard::refresh() {
    const auto* drive = viewModel_.selectedDrive();
    // Everything the header is built from: a copy of the report, the user's note, the language and
    // whether links can be opened. The copy is needed because the view model may replace its
    // report before the next comparison.
    auto shown = drive ? std::optional(std::tuple(*drive, viewModel_.userNote(*drive), viewModel_.language(),
                                                  viewModel_.pelorinTakesLinks()))
                       : std::nullopt;
    // The sampling time is blanked in the copy, so a new sample with otherwise equal values does
    // not rebuild the header.
    if (shown) std::get<DriveDiagnosticReport>(*shown).sampledAt = {};
    // `shown` is moved away here; the code below reads the view model's drive instead. Returning
    // early also leaves the present buttons and tooltips in place.
    if (!presented_.changesTo(std::move(shown))) return;
    if (!drive) {
        // With no drive selected the slot is emptied, so no earlier drive stays on show.
        setContent(nullptr);
        return;
    }
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    const auto labels = heroHealthLabels(*drive, viewModel_.language());
    auto* ring = new HealthRingView(drive->healthScore, studioColor(SmartVisualStyle::color(labels.tint)),
                                    qtText(labels.ringCaption));
    // The ring has room for a one-word caption only: a pointer over it reads an estimate's words.
    if (const auto figure = driveHealthRingFigure(*drive, viewModel_.language())) {
        // Set only when there is a figure; a ring without one has no tooltip.
        ring->setToolTip(qtText(figure->detail));
    }
    layout->addWidget(ring, 0, Qt::AlignVCenter);
    // The only part with a stretch factor, so the ring and the actions keep their widths as the
    // header grows.
    layout->addWidget(identityColumn(*drive, viewModel_), 1, Qt::AlignVCenter);
    layout->addWidget(actionColumn(*drive, viewModel_), 0, Qt::AlignVCenter);
    // The card is swapped as a whole, so pointers to parts of the earlier one must not be kept
    // across a refresh.
    setContent(new SmartGlassCard(18, row));
}

}  // namespace drevon::app
