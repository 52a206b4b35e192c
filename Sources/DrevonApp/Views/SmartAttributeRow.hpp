#pragma once
// One attribute of the inspector: code, name with its pre-failure badge, explanation, value, the Val/Thr line and
// the severity badge, on a plate that stands out for every severity but ok.

#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

class SmartAttributeRow : public SmartPlate {
public:
    SmartAttributeRow(const SmartAttributeItem& item, vyra::VyraLanguage language, QWidget* parent = nullptr);
};

}  // namespace drevon::app
