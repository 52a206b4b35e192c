#pragma once
// The processes that have written most to disk, with their process identifier and the bytes each has written and
// read, a flame for every heavy writer, and a button that asks for a new list.

#include <utility>
#include <vector>

#include "DrevonApp/Views/PresentedValue.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {
class VyraButton;
}

namespace drevon::app {

class RedidIvuzuvViewModel;
class TelemetryCardTitle;

class TopWritersCard : public SmartGlassCard {
public:
    explicit TopWritersCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    void present(const std::vector<ProcessDiskIOItem>& writers, vyra::VyraLanguage language);

private:
    TelemetryCardTitle* title_;
    vyra::VyraButton* refresh_;
    QWidget* rows_;
    PresentedValue<std::pair<std::vector<ProcessDiskIOItem>, vyra::VyraLanguage>> presented_;
};

}  // namespace drevon::app
