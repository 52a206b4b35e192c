#include "DrevonApp/App/QtScheduler.hpp"

#include <algorithm>
#include <utility>

#include <QMetaObject>
#include <QTimer>

namespace drevon::app {

namespace {

// Long waits (the periodic check) may come a little late, which lets the system batch wake-ups.
constexpr std::chrono::seconds coarseFrom{60};

// `now + delay`, held at the end of time instead of wrapping round.
Scheduler::MonotonicTime deadlineAfter(Scheduler::MonotonicTime now, Scheduler::Duration delay) {
    const auto delayFromNow = std::max(delay, Scheduler::Duration::zero());
    if (delayFromNow > Scheduler::MonotonicTime::max() - now) return Scheduler::MonotonicTime::max();
    return now + delayFromNow;
}

// Qt counts a timer's interval in whole milliseconds; a part of one is waited as a whole one, and time already
// past as none.
int legMilliseconds(Scheduler::Duration left, Scheduler::Duration longest) {
    const auto leg = std::clamp(left, Scheduler::Duration::zero(), longest);
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(leg).count());
}

}  // namespace

QtScheduler::QtScheduler(Clock clock, Duration longestWait)
    : clock_(std::move(clock)),
      longestWait_(std::clamp<Duration>(longestWait, std::chrono::milliseconds(1), longestTimerWait)),
      context_(std::make_unique<QObject>()) {}

QtScheduler::~QtScheduler() = default;

void QtScheduler::post(Task task) {
    QMetaObject::invokeMethod(context_.get(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

Scheduler::TaskID QtScheduler::postDelayed(Duration delay, Task task) {
    const TaskID id = ++lastID_;
    const auto deadline = deadlineAfter(now(), delay);
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(true);
    timer->setTimerType(delay >= coarseFrom ? Qt::CoarseTimer : Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, context_.get(),
                     [this, id, timer, deadline, task = std::move(task)] { armOrRun(id, timer, deadline, task); });
    timers_.emplace(id, timer);
    timer->start(legMilliseconds(deadline - now(), longestWait_));
    return id;
}

void QtScheduler::armOrRun(TaskID id, QTimer* timer, MonotonicTime deadline, const Task& task) {
    if (const auto current = now(); current < deadline) {
        timer->start(legMilliseconds(deadline - current, longestWait_));
        return;
    }
    timers_.erase(id);
    timer->deleteLater();  // takes the task along, after it ran
    task();
}

void QtScheduler::cancel(TaskID id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    found->second->stop();
    found->second->deleteLater();
    timers_.erase(found);
}

Scheduler::MonotonicTime QtScheduler::now() const { return clock_(); }

Scheduler::WallTime QtScheduler::wallNow() const { return std::chrono::system_clock::now(); }

}  // namespace drevon::app
