#pragma once
// A test card's volume row: the volume chooser (a fixed text, or a picker titled "Volume" bound to the bench's
// volume), the read-only tag, and Start or, while the test runs, Stop at the right end.

#include <QWidget>

#include <functional>
#include <string>

#include "DrevonApp/Views/IntegrityCardPresentation.hpp"

class QComboBox;
class QLabel;

namespace vyra {
class VyraButton;
}

namespace drevon::app {

class IntegrityCapsule;
class RedidIvuzuvViewModel;
class SmartLineLabel;

struct IntegrityVolumeRowLook {
    int pickerMaximumWidth = 250;
    std::string startSymbol;
};

// The row's words in the current language.
struct IntegrityVolumeRowTexts {
    QString pickerTitle;  // "Volume"
    QString readOnlyTag;  // "Read-Only"
    QString startLabel;
    QString stopLabel;    // "Stop" or "Cancel"
};

struct IntegrityVolumeRowActions {
    std::function<void(const std::string&)> choose;  // a volume id
    std::function<void()> start;
    std::function<void()> stop;
};

class IntegrityVolumeRow : public QWidget {
public:
    IntegrityVolumeRow(IntegrityVolumeRowLook look, IntegrityVolumeRowActions actions, QWidget* parent = nullptr);

    void update(const IntegrityVolumeRowModel& model, const IntegrityVolumeRowTexts& texts);
    // The row over the volumes the view model offers, in its language, with the card's wording and button labels.
    void showOffered(const RedidIvuzuvViewModel& viewModel, bool running, const IntegrityVolumeWording& wording,
                     const QString& startLabel, const QString& stopLabel);

    vyra::VyraButton* startButton() const { return start_; }
    vyra::VyraButton* stopButton() const { return stop_; }
    QComboBox* picker() const { return picker_; }
    SmartLineLabel* fixedText() const { return fixedText_; }
    IntegrityCapsule* readOnlyTag() const { return readOnlyTag_; }

private:
    void showEntries(const IntegrityVolumeRowModel& model);

    IntegrityVolumeRowActions actions_;
    SmartLineLabel* fixedText_;
    QLabel* pickerTitle_;
    QComboBox* picker_;
    IntegrityCapsule* readOnlyTag_;
    vyra::VyraButton* start_;
    vyra::VyraButton* stop_;
    std::vector<IntegrityVolumeEntry> shownEntries_;
};

}  // namespace drevon::app
