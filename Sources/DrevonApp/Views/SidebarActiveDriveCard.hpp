#pragma once
// The selected drive once more, above the sidebar's navigation: its symbol beside "ACTIVE DRIVE", its name and its
// device, one under the other, tinted in the colour of its health grade.

#include "DrevonApp/Views/SmartPlate.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon {
struct DriveDiagnosticReport;
}

namespace drevon::app {

class SmartLineLabel;
class SmartSymbolView;

class SidebarActiveDriveCard : public SmartPlate {
public:
    explicit SidebarActiveDriveCard(QWidget* parent = nullptr);

    // `devicePath` names the drive as the studio does ("/dev/vda (disk0)").
    void setDrive(const DriveDiagnosticReport& drive, const std::string& devicePath, vyra::VyraLanguage language);

private:
    SmartSymbolView* symbol_;
    SmartLineLabel* caption_;
    SmartLineLabel* name_;
    SmartLineLabel* device_;
};

}  // namespace drevon::app
