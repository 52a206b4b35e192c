/*
 * Provides the shared system clock and a manual clock whose time moves only through advance. Work
 * registered with drive is held weakly, so the clock does not keep it alive.
 */
#include "HostPlatform/Clock.hpp"

#include <algorithm>

namespace host {

SystemClock& SystemClock::shared() {
    static SystemClock clock;
    return clock;
}

ManualClock::ManualClock(WallTime wallStart) : wallStart_(wallStart) {}

Clock::MonotonicTime ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

Clock::WallTime ManualClock::wallNow() const {
    std::lock_guard lock(mutex_);
    return wallStart_ + std::chrono::duration_cast<WallTime::duration>(now_.time_since_epoch());
}

bool ManualClock::drive(const std::shared_ptr<Timed>& timed) {
    std::lock_guard lock(mutex_);
    std::erase_if(timed_, [](const auto& weak) { return weak.expired(); });
    timed_.push_back(timed);
    return true;
}

std::vector<std::shared_ptr<Clock::Timed>> ManualClock::driven() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Timed>> alive;
    for (const auto& weak : timed_) {
        if (auto timed = weak.lock()) alive.push_back(std::move(timed));
    }
    return alive;
}

void ManualClock::advance(Duration by) {
    MonotonicTime target;
    {
        std::lock_guard lock(mutex_);
        // A negative step counts as zero, which still runs work already due.
        target = now_ + std::max(by, Duration::zero());
    }
    // The clock's lock is not held while work runs, so tasks may read the clock and schedule more.
    for (;;) {
        // Asked anew each round, so work scheduled by a task runs in the same advance if due by
        // the target. From 0 to 10 with deadlines 3 and 7, tasks see 3, then 7.
        const auto timed = driven();
        std::optional<MonotonicTime> next;
        for (const auto& t : timed) {
            if (const auto deadline = t->nextDeadline(); deadline && *deadline <= target && (!next || *deadline < *next)) {
                next = deadline;
            }
        }
        if (!next) break;
        {
            std::lock_guard lock(mutex_);
            now_ = std::max(now_, *next);
        }
        // runDue has to clear or move on the deadline it served, or this loop would find it again
        // without end.
        for (const auto& t : timed) t->runDue();
    }
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, target);
}

}  // namespace host
