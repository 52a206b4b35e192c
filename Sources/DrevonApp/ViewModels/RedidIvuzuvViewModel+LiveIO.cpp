// Live I/O sampling of the selected drive once a second, and the periodic refresh of all drives.
#include <algorithm>
#include <limits>

#include "DrevonApp/App/SchedulerTime.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace drevon::app {

namespace {

// Keeps two timers that arm themselves again on every tick: one samples the selected drive's I/O,
// the other refreshes all drives. A sample is taken on a worker and posted back, where it joins a
// trace of limited length if it still belongs to the current run and drive. Both timers count from
// the time a tick was due, not from when it ran. Starting a live run raises liveIOSeries_, which
// is how late samples are recognised.
constexpr auto liveSamplingInterval = std::chrono::seconds(1);
constexpr std::int64_t shortestPeriodicMinutes = 5;

}  // namespace

void RedidIvuzuvViewModel::startLiveIOMonitor() {
    // Starting twice keeps the running trace and does not arm a second timer.
    if (isLiveIOMonitorEnabled_) return;
    services_.liveIOMonitor->reset();
    // The new number goes with the cleared trace: a sample still on a worker carries the old
    // number and is dropped when it arrives.
    ++liveIOSeries_;
    liveIOSamples_.clear();
    isLiveIOMonitorEnabled_ = true;
    emit liveIOChanged();
    // The first sample is requested now rather than after a full interval.
    sampleLiveIOOnce();
    scheduleLiveTick(saturatingLater(scheduler_.now(), liveSamplingInterval));
}

void RedidIvuzuvViewModel::scheduleLiveTick(Scheduler::MonotonicTime due) {
    // Each tick is due a whole interval after the last one was, so the trace does not drift.
    liveIOTimer_ = postDelayedToMain(due - scheduler_.now(), [due](RedidIvuzuvViewModel& viewModel) {
        // If a tick due at 10.0 s runs at 10.3 s, the next is due at 11.0 s and waits only 0.7 s.
        viewModel.scheduleLiveTick(saturatingLater(due, liveSamplingInterval));
        viewModel.sampleLiveIOOnce();
    });
}

void RedidIvuzuvViewModel::stopLiveIOMonitor() {
    // Cancelled before the check below, so callers may stop the monitor without asking whether it
    // runs.
    scheduler_.cancel(liveIOTimer_);
    liveIOTimer_ = 0;
    if (!isLiveIOMonitorEnabled_) return;
    isLiveIOMonitorEnabled_ = false;
    emit liveIOChanged();
}

void RedidIvuzuvViewModel::sampleLiveIOOnce() {
    const auto* drive = selectedDrive();
    // With no drive selected this tick adds nothing, but the timer goes on and sampling resumes
    // with the next selection.
    if (!drive) return;
    // The ID is copied because the drive pointer leads into a list that a refresh may replace
    // while the worker runs.
    workers_.start([monitor = services_.liveIOMonitor, driveID = drive->id, series = liveIOSeries_,
                    scheduler = &scheduler_, weak = std::weak_ptr(lifetime_)] {
        auto sample = monitor->sampleDelta(driveID);
        if (!sample) return;
        postTo(*scheduler, weak, [point = LiveIOPoint{driveID, *sample}, series](RedidIvuzuvViewModel& viewModel) {
            // A sample of an earlier series (another drive, or a stopped run) belongs to no trace shown now.
            const auto* selected = viewModel.selectedDrive();
            if (!viewModel.isLiveIOMonitorEnabled_ || series != viewModel.liveIOSeries_ || !selected ||
                selected->id != point.driveID) {
                return;
            }
            auto& samples = viewModel.liveIOSamples_;
            samples.push_back(point);
            // The oldest points go first, so the trace keeps the latest liveSamplesKept.
            if (samples.size() > liveSamplesKept) {
                samples.erase(samples.begin(), samples.end() - static_cast<std::ptrdiff_t>(liveSamplesKept));
            }
            emit viewModel.liveIOChanged();
        });
    });
}

Scheduler::Duration RedidIvuzuvViewModel::periodicCheckInterval(std::int64_t periodicIntervalMinutes) {
    using Seconds = std::chrono::seconds;
    // The longest duration in whole seconds, rounded down, so converting back below cannot
    // overflow.
    constexpr auto longest = std::chrono::duration_cast<Seconds>(Scheduler::Duration::max()).count();
    // The floor is applied before the multiplication: 1, 0 or a negative setting gives 5 minutes,
    // thus 300 seconds. A product too large for the type is held at its limit, then capped by
    // longest.
    const auto seconds = host::saturatingMultiply<std::int64_t>(
        std::max(periodicIntervalMinutes, shortestPeriodicMinutes), 60);
    return std::chrono::duration_cast<Scheduler::Duration>(Seconds(std::min<std::int64_t>(seconds, longest)));
}

void RedidIvuzuvViewModel::reconfigurePeriodicTimer() {
    // The old timer goes first, so a changed interval replaces it and a disabled check leaves
    // none.
    scheduler_.cancel(periodicTimer_);
    periodicTimer_ = 0;
    if (!settings_.enablePeriodicCheck) return;
    const auto interval = periodicCheckInterval(settings_.periodicIntervalMinutes);
    schedulePeriodicTick(saturatingLater(scheduler_.now(), interval), interval);
}

void RedidIvuzuvViewModel::schedulePeriodicTick(Scheduler::MonotonicTime due, Scheduler::Duration interval) {
    periodicTimer_ = postDelayedToMain(due - scheduler_.now(), [due, interval](RedidIvuzuvViewModel& viewModel) {
        // The interval travels with the timer; a changed setting takes effect only through
        // reconfigurePeriodicTimer.
        viewModel.schedulePeriodicTick(saturatingLater(due, interval), interval);
        viewModel.refreshAllDrives();
    });
}

}  // namespace drevon::app
