#pragma once
// One volume of the first-aid card: its drive symbol, name and details line, and its own Verify button.

#include <QString>

#include <functional>

#include "DrevonApp/Views/SmartPlate.hpp"
#include "FerrowCore/Models/DiskVolumeInfo.hpp"

namespace vyra {
class VyraButton;
}

namespace drevon::app {

class FirstAidVolumeRow : public SmartPlate {
public:
    FirstAidVolumeRow(const ferrow::DiskVolumeInfo& volume, const QString& verifyLabel,
                      std::function<void(const ferrow::DiskVolumeInfo&)> verify, QWidget* parent = nullptr);

    vyra::VyraButton* verifyButton() const { return verify_; }

private:
    vyra::VyraButton* verify_;
};

}  // namespace drevon::app
