/*
 * Computes everything the oscilloscope card shows from the list of samples: two curves on a shared
 * scale, the latest readout, the error totals of the window and the button and note texts. The
 * functions hold no state and touch no widgets. Missing data is kept apart from zero by an empty
 * result or a dash.
 */
#include "DrevonApp/Views/LiveIOOscilloscopePresentation.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>

#include "DrevonApp/Views/ChartScale.hpp"
#include "DrevonApp/Views/TelemetryPresentation.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace drevon::app {

namespace {

constexpr double lowestScalePeak = 10;
constexpr double headroom = 1.15;

}  // namespace

// Read and write share one scale, so their curves can be compared. The peak starts at 10, so an
// idle drive gets a top of 11.5 and tiny transfers do not fill the plot; a peak of 200 MB/s gives
// 230, leaving room above the curve.
double oscilloscopeScaleTop(const std::vector<LiveIOPoint>& samples) {
    double peak = lowestScalePeak;
    for (const auto& point : samples) peak = std::max({peak, point.sample.readMBps, point.sample.writeMBps});
    return peak * headroom;
}

OscilloscopeTraces oscilloscopeTraces(const std::vector<LiveIOPoint>& samples, const QRectF& area) {
    OscilloscopeTraces traces;
    // A line needs two points. The test also protects the subtraction below: size() - 1 would wrap
    // around for an empty list and give a range of zero width for a single sample.
    if (samples.size() < 2) return traces;
    const ChartPlot plot(area, 0, static_cast<double>(samples.size() - 1), 0, oscilloscopeScaleTop(samples));
    for (std::size_t index = 0; index < samples.size(); ++index) {
        // The position is the sample's index, not its time, so five samples lie at 0 to 4 and a
        // delay between two of them does not show.
        const auto x = static_cast<double>(index);
        traces.read.push_back(plot.point(x, samples[index].sample.readMBps));
        traces.write.push_back(plot.point(x, samples[index].sample.writeMBps));
    }
    return traces;
}

std::optional<std::string> liveIOReadout(const std::vector<LiveIOPoint>& samples, bool isSampling) {
    if (!isSampling || samples.empty()) return std::nullopt;
    const auto& last = samples.back().sample;
    return fmt::sprintf("R %.1f MB/s · W %.1f MB/s · %.0f IOPS · %.2f ms", last.readMBps, last.writeMBps,
                        last.readIOPS + last.writeIOPS, last.avgDeltaLatencyMs);
}

LiveIOWindowCounts liveIOWindowCounts(const std::vector<LiveIOPoint>& samples, bool countersReported,
                                      vyra::VyraLanguage language) {
    // A driver without counters gets dashes, since zeros would claim that errors were counted and
    // none occurred.
    if (!countersReported) {
        return {studioText("Window Errors: — · Retries: —", "Pencere Hata: — · Tekrar: —", language), false};
    }
    std::uint64_t errors = 0;
    std::uint64_t retries = 0;
    for (const auto& point : samples) {
        // Saturating addition keeps a huge total at the maximum instead of letting it wrap to a
        // small number that looks harmless.
        errors = host::saturatingAdd(errors, point.sample.deltaErrors);
        retries = host::saturatingAdd(retries, point.sample.deltaRetries);
    }
    return {studioText(fmt::format("Window Errors: {} · Retries: {}", errors, retries),
                          fmt::format("Pencere Hata: {} · Tekrar: {}", errors, retries), language),
            errors != 0};
}

std::string oscilloscopeTitle(const std::string& devicePath, vyra::VyraLanguage language) {
    return studioText("Live Disk I/O & Latency Oscilloscope · " + devicePath,
                      "Canlı Disk G/Ç ve Gecikme Osiloskopu · " + devicePath, language);
}

// The label names what a press will do, not the current state. The two texts must stay different,
// because the card updates the symbol only when the text changes.
LiveIOMonitorButton liveIOMonitorButton(bool isSampling, vyra::VyraLanguage language) {
    if (isSampling) return {studioText("Pause Monitor", "İzlemeyi Durdur", language), "pause.circle.fill"};
    return {studioText("Start Live Monitor", "Canlı İzle (1 sn)", language), "play.circle.fill"};
}

// Quotes the start button's label in both languages, so a new wording in liveIOMonitorButton has
// to be repeated here.
std::string liveIOPausedNote(vyra::VyraLanguage language) {
    return studioText(
        "Paused to maintain 0.0% idle CPU. Click 'Start Live Monitor' to watch real-time Read/Write "
        "MB/s, IOPS, and kernel error spikes.",
        "%0.0 boşta CPU için duraklatıldı. Gerçek zamanlı Okuma/Yazma MB/s, IOPS ve çekirdek hata "
        "dalgalarını görmek için 'Canlı İzle'ye tıklayın.",
        language);
}

}  // namespace drevon::app
