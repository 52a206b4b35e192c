#pragma once
// The selected drive's recommendations in the interface language as a bulleted list; left out when it has none
// in that language.

#include "DrevonApp/Views/SectionSlot.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

class RecommendationsCard : public SectionSlot {
public:
    explicit RecommendationsCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
};

}  // namespace drevon::app
