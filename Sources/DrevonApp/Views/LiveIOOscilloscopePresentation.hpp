#pragma once
// How the live I/O oscilloscope presents the samples of the selected drive: the scale and the two traces of its
// plot, the latest rates, the error and retry counts of the plotted window, and its texts.

#include <QPointF>
#include <QRectF>

#include <optional>
#include <string>
#include <vector>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "VyraKit/Design/VyraColor.hpp"

namespace drevon::app {

// The highest read or write rate, at least 10 MB/s, with 15 % of room above it.
double oscilloscopeScaleTop(const std::vector<LiveIOPoint>& samples);

struct OscilloscopeTraces {
    std::vector<QPointF> read;
    std::vector<QPointF> write;
};

// Oldest sample on the left edge, newest on the right, 0 MB/s on the bottom; nothing below two samples.
OscilloscopeTraces oscilloscopeTraces(const std::vector<LiveIOPoint>& samples, const QRectF& area);

// The last sample's rates, IOPS and latency, shown only while sampling runs and a sample exists.
std::optional<std::string> liveIOReadout(const std::vector<LiveIOPoint>& samples, bool isSampling);

struct LiveIOWindowCounts {
    std::string text;
    bool hasErrors = false;
};
// A driver that keeps no error or retry counters (`countersReported` false) shows "—" for both, not 0.
LiveIOWindowCounts liveIOWindowCounts(const std::vector<LiveIOPoint>& samples, bool countersReported,
                                      vyra::VyraLanguage language);

// `devicePath` names the drive as the studio does ("/dev/vda (disk0)").
std::string oscilloscopeTitle(const std::string& devicePath, vyra::VyraLanguage language);

struct LiveIOMonitorButton {
    std::string text;
    std::string symbol;
};
LiveIOMonitorButton liveIOMonitorButton(bool isSampling, vyra::VyraLanguage language);
std::string liveIOPausedNote(vyra::VyraLanguage language);

}  // namespace drevon::app
