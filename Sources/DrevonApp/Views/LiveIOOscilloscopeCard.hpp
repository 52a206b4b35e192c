#pragma once
// The live I/O oscilloscope of the selected drive: while the user keeps live sampling on, its read and write
// throughput second by second, the latest rates, IOPS and latency, and the error and retry counts of the plotted
// window; otherwise a note that sampling is paused. Its button starts and stops the sampling.
//
// A new sample repaints the plot and rewrites two fixed-size texts, so the tab is not laid out again each second.

#include <string>

#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QLabel;

namespace vyra {
class VyraButton;
}

namespace drevon::app {

class RedidIvuzuvViewModel;
class TelemetryCardTitle;

class LiveIOOscilloscopeCard : public SmartGlassCard {
public:
    explicit LiveIOOscilloscopeCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    // Texts of the drive and language, then the live state.
    // `countersReported`: the drive's driver keeps error and retry counters.
    // `devicePath` names the drive as the studio does ("/dev/vda (disk0)").
    void present(const std::string& devicePath, bool countersReported, vyra::VyraLanguage language);
    // The sampling state and the samples only.
    void presentLive();

    QWidget* plot() const { return plot_; }

private:
    QWidget* makeLegend();

    RedidIvuzuvViewModel& viewModel_;
    vyra::VyraLanguage language_;
    bool countersReported_ = true;
    TelemetryCardTitle* title_;
    QLabel* readout_;
    vyra::VyraButton* button_;
    QLabel* pausedNote_;
    QWidget* plot_;
    QWidget* legend_;
    QLabel* readKey_;
    QLabel* writeKey_;
    QLabel* windowCounts_;
};

}  // namespace drevon::app
