/*
 * Shows the selected drive's recommendations as a bulleted list in a glass card, or no card when
 * there are none. Changes of the drives, the selection or the language lead to the same refresh,
 * which collects the texts, compares them with those shown last and rebuilds the whole card if
 * they differ.
 */
#include "DrevonApp/Views/RecommendationsCard.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/HealthOverviewStyle.hpp"
#include "DrevonApp/Views/KpiMetricsPresentation.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraSymbolLabel.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

// The view model is held by reference and must outlive this card. Passing the card as context ends
// the connections when it is destroyed.
RecommendationsCard::RecommendationsCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SectionSlot(parent), viewModel_(viewModel) {
    for (const auto signal : {&RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::selectionChanged,
                              &RedidIvuzuvViewModel::languageChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    // The signals report later changes only, so the first content is built here.
    refresh();
}

void RecommendationsCard::refresh() {
    const auto* drive = viewModel_.selectedDrive();
    const auto language = viewModel_.language();
    // No selected drive and a drive without recommendations both give an empty list and are
    // treated alike from here on.
    auto recommendations = drive ? shownRecommendations(*drive, language) : std::vector<std::string>{};
    // The language belongs to the comparison because the heading depends on it too. The new values
    // are recorded at once, so the code after this line has to bring the slot up to date.
    if (!presented_.changesTo({recommendations, language})) return;
    if (recommendations.empty()) {
        setContent(nullptr);
        return;
    }
    const auto& accent = SmartVisualStyle::accent();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new vyra::VyraSymbolLabel(
        "checkmark.seal.fill",
        qtText(vyra::vyraText("Diagnostic Verdict & Recommendations", "Tanı Sonucu ve Öneriler", std::nullopt, language)),
        studioFont(StudioTextStyle::subheadline, QFont::Bold), studioColor(accent)));
    for (const auto& recommendation : recommendations) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        // Aligned to the top so that the bullet stays beside the first line when the text wraps.
        row->addWidget(vyra::vyraTextLabel("•", studioFont(StudioTextStyle::caption), accent), 0, Qt::AlignTop);
        row->addWidget(wrappingLabel(recommendation, studioFont(StudioTextStyle::caption), vyra::VyraColor::white(0.88)),
                       1);
        column->addLayout(row);
    }
    setContent(new SmartGlassCard(14, content));
}

}  // namespace drevon::app
