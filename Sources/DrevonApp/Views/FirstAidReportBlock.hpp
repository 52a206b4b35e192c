#pragma once
// One verification report of the first-aid card: the verdict line (symbol, volume, time, verdict capsule), the
// summary and, when the disk utility said anything, its log behind a disclosure that starts collapsed.

#include <QString>

#include <functional>

#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QToolButton;
class QLabel;
class QScrollArea;

namespace drevon::app {

class IntegrityCapsule;

class FirstAidReportBlock : public SmartPlate {
public:
    // `onLogShown` hears the disclosure's new state, so the card can keep it across rebuilds.
    FirstAidReportBlock(const VolumeVerifyReport& report, vyra::VyraLanguage language, bool logShown,
                        std::function<void(bool)> onLogShown, QWidget* parent = nullptr);

    QString verdictText() const;
    // None without a log.
    QToolButton* logDisclosure() const { return disclosure_; }
    bool isLogShown() const;
    QLabel* log() const { return log_; }

private:
    void setLogShown(bool shown);

    IntegrityCapsule* verdict_;
    QToolButton* disclosure_ = nullptr;
    QScrollArea* logArea_ = nullptr;
    QLabel* log_ = nullptr;
};

}  // namespace drevon::app
