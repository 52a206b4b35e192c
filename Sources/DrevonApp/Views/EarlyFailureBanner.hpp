#pragma once
// The selected drive's early-failure warnings under one heading, each a card in its severity's colour with its
// title, detail and recommended action, and a hand-off to the rescue application where it advises cloning first.
// Hidden while the drive has no warning.

#include <string>
#include <tuple>
#include <vector>

#include "DrevonApp/Views/PresentedValue.hpp"
#include "DrevonApp/Views/SectionSlot.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

class EarlyFailureBanner : public SectionSlot {
public:
    explicit EarlyFailureBanner(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    // The warnings shown, the drive they belong to and the language.
    PresentedValue<std::tuple<std::vector<FailurePredictionAlert>, std::string, vyra::VyraLanguage, bool>> presented_;
};

}  // namespace drevon::app
