#pragma once
// The self-test card's report: a header line with the verdict symbol, the drive and summary and the time taken,
// then one line per stage with its symbol, name and detail, on a plate tinted with the report's colour.

#include <QString>

#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QVBoxLayout;

namespace drevon::app {

class SelfTestReportPanel : public SmartPlate {
public:
    explicit SelfTestReportPanel(QWidget* parent = nullptr);

    // Rebuilds the lines only when the report or the language changed.
    void update(const SmartSelfTestReport& report, vyra::VyraLanguage language);

    QString headerText() const;
    int stageLineCount() const;

private:
    QVBoxLayout* lines_;
    std::optional<SmartSelfTestReport> shown_;
    std::optional<vyra::VyraLanguage> shownLanguage_;
    QString headerText_;
};

}  // namespace drevon::app
