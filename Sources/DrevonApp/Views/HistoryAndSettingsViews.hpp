#pragma once
// The history and reports tab and the settings tab.

#include <QWidget>

#include <array>

class QLabel;
class QVBoxLayout;

namespace vyra {
class VyraButton;
}

namespace drevon::app {

class ExportReportCard;
class FleetMatrixCard;
class FullSystemAuditCard;
class HealthHistoryCard;
class RedidIvuzuvViewModel;
class SavedScansCard;
class SettingsStepperRow;
class SettingsSwitchRow;
class TrendChartCard;

// Six cards in a scrolling column: the audit, the exports, the drive matrix, the selected drive's trend, the saved
// surface scans and the health history. Each card follows the view model and shows itself only when it has
// something to show.
class HistoryAndReportsView : public QWidget {
public:
    explicit HistoryAndReportsView(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    FullSystemAuditCard* auditCard() const { return auditCard_; }
    ExportReportCard* exportCard() const { return exportCard_; }
    FleetMatrixCard* fleetCard() const { return fleetCard_; }
    TrendChartCard* trendCard() const { return trendCard_; }
    SavedScansCard* savedScansCard() const { return savedScansCard_; }
    HealthHistoryCard* historyCard() const { return historyCard_; }

private:
    FullSystemAuditCard* auditCard_;
    ExportReportCard* exportCard_;
    FleetMatrixCard* fleetCard_;
    TrendChartCard* trendCard_;
    SavedScansCard* savedScansCard_;
    HealthHistoryCard* historyCard_;
};

// The alert thresholds and background switches, the optional smartctl helper, and the application's version and
// logs. Every change is saved at once; launch at login goes through its own operation.
class SmartSettingsView : public QWidget {
public:
    explicit SmartSettingsView(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    // In the order of the screen: warning, critical and health thresholds, then the check interval.
    SettingsStepperRow* stepperRow(std::size_t index) const { return steppers_.at(index); }
    // Periodic check, notifications, launch at login, Dock icon.
    SettingsSwitchRow* switchRow(std::size_t index) const { return switches_.at(index); }
    vyra::VyraButton* copyBrewButton() const { return copyBrewButton_; }

private:
    QWidget* thresholdsCard();
    QWidget* smartctlCard();
    void step(std::size_t stepperIndex, int direction);
    void refresh();
    void rebuildVersionView();

    RedidIvuzuvViewModel& viewModel_;
    std::array<SettingsStepperRow*, 4> steppers_{};
    std::array<SettingsSwitchRow*, 4> switches_{};
    QLabel* thresholdsTitle_ = nullptr;
    QLabel* smartctlTitle_ = nullptr;
    QLabel* smartctlStatus_ = nullptr;
    vyra::VyraButton* copyBrewButton_ = nullptr;
    QVBoxLayout* versionSlot_ = nullptr;
};

}  // namespace drevon::app
