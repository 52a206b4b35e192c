#pragma once
// The surface tab's controls card: title and description with the start or pause and stop buttons, the scan mode
// and the target, the range of a raw scan, and the speed of the chosen mode. Follows the view model in place, so
// a path being typed keeps its focus and cursor.

#include <QWidget>

#include <optional>
#include <utility>

#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace vyra {
class VyraButton;
class VyraSymbolButton;
}  // namespace vyra

namespace drevon::app {

class RedidIvuzuvViewModel;
class ScanSpeedBadge;
class SurfaceCapsuleBadge;
class SurfaceRangeStepper;

class SurfaceControlsCard : public QWidget {
public:
    explicit SurfaceControlsCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    void refresh();

    vyra::VyraButton* startButton() const { return start_; }
    vyra::VyraButton* deepScanButton() const { return deepScan_; }
    vyra::VyraButton* pauseButton() const { return pause_; }
    vyra::VyraButton* stopButton() const { return stop_; }
    QComboBox* modePicker() const { return modePicker_; }
    QLineEdit* targetField() const { return target_; }
    QWidget* clearButton() const;
    QWidget* rangeRow() const { return rangeRow_; }
    SurfaceRangeStepper* startStepper() const { return startStepper_; }
    SurfaceRangeStepper* endStepper() const { return endStepper_; }

private:
    QWidget* makeHeader();
    QWidget* makeTargetRow();
    QWidget* makeRangeRow();
    void showTexts();
    void showSpeed();

    RedidIvuzuvViewModel& viewModel_;
    QLabel* title_;
    SurfaceCapsuleBadge* readOnlyBadge_;
    QLabel* description_;
    vyra::VyraButton* pause_;
    vyra::VyraButton* stop_;
    vyra::VyraButton* deepScan_;
    vyra::VyraButton* start_;
    QLabel* modeLabel_;
    QComboBox* modePicker_;
    QLabel* targetLabel_;
    QLineEdit* target_;
    vyra::VyraButton* browse_;
    vyra::VyraSymbolButton* clear_;
    QWidget* rangeRow_;
    QLabel* rangeLabel_;
    SurfaceRangeStepper* startStepper_;
    SurfaceRangeStepper* endStepper_;
    QHBoxLayout* speedRow_;
    ScanSpeedBadge* speedBadge_ = nullptr;
    std::optional<std::pair<SurfaceScanMode, vyra::VyraLanguage>> speedShown_;
    QLabel* subtitle_;
};

}  // namespace drevon::app
