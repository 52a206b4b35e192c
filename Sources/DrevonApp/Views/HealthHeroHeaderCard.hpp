#pragma once
// The top of the health overview: the selected drive's health ring, its name, label and grade, its kind, bus,
// device and data source, firmware, serial and TRIM, and the drive actions (surface scan, rescue or verify,
// eject). Rebuilt whenever the drive, its note or the language changes.

#include <optional>
#include <tuple>

#include "DrevonApp/Views/PresentedValue.hpp"
#include "DrevonApp/Views/SectionSlot.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Services/DriveUserNote.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

class HealthHeroHeaderCard : public SectionSlot {
public:
    explicit HealthHeroHeaderCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    // The drive as shown (without its sampling time), its note and the language; none without a drive.
    PresentedValue<std::optional<std::tuple<DriveDiagnosticReport, std::optional<DriveUserNote>, vyra::VyraLanguage, bool>>>
        presented_;
};

}  // namespace drevon::app
