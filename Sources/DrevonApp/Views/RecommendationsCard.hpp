#pragma once
// The selected drive's recommendations in the interface language as a bulleted list; left out when it has none
// in that language.

#include <string>
#include <utility>
#include <vector>

#include "DrevonApp/Views/PresentedValue.hpp"
#include "DrevonApp/Views/SectionSlot.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

class RecommendationsCard : public SectionSlot {
public:
    explicit RecommendationsCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    PresentedValue<std::pair<std::vector<std::string>, vyra::VyraLanguage>> presented_;
};

}  // namespace drevon::app
