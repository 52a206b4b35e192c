/*
 * Turns the selected drive's early-failure warnings into a heading and one card per warning,
 * rebuilt as a whole whenever what they show has changed. Signals of the view model lead to
 * refresh, which compares the new state with the one last presented and then either clears the
 * slot or fills it with a fresh widget tree. The helpers above the class only build widgets and
 * keep no state; a card's rescue button calls straight back into the view model.
 */
#include "DrevonApp/Views/EarlyFailureBanner.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/EarlyFailurePresentation.hpp"
#include "DrevonApp/Views/HealthOverviewStyle.hpp"
#include "DrevonApp/Views/RescueActionPresentation.hpp"
#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraButton.hpp"

namespace drevon::app {

namespace {

constexpr double barWidth = 4;

// The symbol is sized to the height of the heading's font, so both scale together, and the label
// takes the remaining width and wraps.
QWidget* headingRow(std::size_t count, vyra::VyraLanguage language) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const auto font = headlineFont();
    layout->addWidget(new SmartSymbolView("exclamationmark.octagon.fill", QFontMetricsF(font).height(),
                                          studioColor(StudioColors::alertRed())),
                      0, Qt::AlignVCenter);
    layout->addWidget(wrappingLabel(earlyFailureHeading(count, language), font, vyra::VyraColor::white(1)), 1,
                      Qt::AlignVCenter);
    return row;
}

// One severity colour serves the whole card at different strengths: opacity 0.11 for the fill,
// 0.35 for the edge, and full for the bar and the action text. The rescue button is added only
// when the warning suggests it.
QWidget* warningCard(const FailurePredictionAlert& warning, const DriveDiagnosticReport& drive,
                     RedidIvuzuvViewModel& viewModel) {
    const auto color = SmartVisualStyle::color(warning.severity);
    const auto texts = earlyFailureCardText(warning, viewModel.language());
    auto* card = new SmartPlate(12);
    card->setColors(studioColor(color, 0.11), studioColor(color, 0.35), 1);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* bar = new SmartPlate(3);
    bar->setColors(studioColor(color), Qt::transparent, 0);
    bar->setFixedWidth(static_cast<int>(barWidth));
    // Fixed across and expanding downwards, the bar stays 4 px wide but stretches to the height of
    // the wrapped texts beside it.
    bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    row->addWidget(bar);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(wrappingLabel(texts.title, studioFont(StudioTextStyle::subheadline, QFont::Bold),
                                    vyra::VyraColor::white(1)));
    column->addWidget(wrappingLabel(texts.detail, studioFont(StudioTextStyle::caption), vyra::VyraColor::white(0.84)));
    column->addWidget(wrappingLabel(texts.action, studioFont(StudioTextStyle::caption, QFont::DemiBold), color));
    row->addLayout(column, 1);
    row->addSpacing(8);
    if (warning.suggestPelorin) {
        // Read once per card, so that the label, the tool tip and the click agree on one route.
        // When link support changes, refresh sees a different value and rebuilds the card with the
        // other route.
        const bool pelorin = viewModel.pelorinTakesLinks();
        const auto action = compactRescueAction(pelorin, viewModel.language());
        auto* rescue = new vyra::VyraButton(QString::fromStdString(action.label),
                                            vyra::VyraGlassButtonStyle{.isActive = false});
        rescue->setSymbol("lifepreserver");
        rescue->setLabelFont(studioFont(StudioTextStyle::caption, QFont::Bold));
        rescue->setToolTip(QString::fromStdString(action.toolTip));
        // The drive's id is copied into the handler because the report reference may no longer be
        // valid by the time of a click. The view model is the context object, so the connection
        // ends with it.
        QObject::connect(rescue, &QAbstractButton::clicked, &viewModel, [&viewModel, pelorin, id = drive.id] {
            if (pelorin) {
                viewModel.openInPelorin(id);
            } else {
                viewModel.copyDriveRescueCommand(id);
            }
        });
        row->addWidget(rescue, 0, Qt::AlignTop);
    }
    return card;
}

}  // namespace

EarlyFailureBanner::EarlyFailureBanner(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SectionSlot(parent), viewModel_(viewModel) {
    for (const auto signal : {&RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::selectionChanged,
                              &RedidIvuzuvViewModel::languageChanged, &RedidIvuzuvViewModel::rescueToolChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    refresh();
}

void EarlyFailureBanner::refresh() {
    const auto* drive = viewModel_.selectedDrive();
    // Everything the cards depend on is compared, so a signal that alters none of it leaves the
    // existing widgets, and a button about to be pressed, in place. With no drive selected, an
    // empty list and an empty id stand in for its data.
    if (!presented_.changesTo({drive ? drive->earlyFailureWarnings : std::vector<FailurePredictionAlert>{},
                               drive ? drive->id : std::string(), viewModel_.language(),
                               viewModel_.pelorinTakesLinks()})) {
        return;
    }
    // Comes after the comparison, so that the empty state is compared like the others and a
    // warning appearing later counts as a change.
    if (!drive || drive->earlyFailureWarnings.empty()) {
        setContent(nullptr);
        return;
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(headingRow(drive->earlyFailureWarnings.size(), viewModel_.language()));
    for (const auto& warning : drive->earlyFailureWarnings) column->addWidget(warningCard(warning, *drive, viewModel_));
    setContent(content);
}

}  // namespace drevon::app
