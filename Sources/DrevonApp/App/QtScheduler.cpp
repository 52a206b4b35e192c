#include "DrevonApp/App/QtScheduler.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include <QMetaObject>
#include <QTimer>

namespace drevon::app {

namespace {

// Qt counts timer intervals in int milliseconds; longer delays are cut to the longest it can wait.
int timerMilliseconds(Scheduler::Duration delay) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Scheduler::Duration::zero())).count();
    return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

// Long waits (the periodic check) may come a little late, which lets the system batch wake-ups.
constexpr std::chrono::seconds coarseFrom{60};

}  // namespace

QtScheduler::QtScheduler() : context_(std::make_unique<QObject>()) {}

QtScheduler::~QtScheduler() = default;

void QtScheduler::post(Task task) {
    QMetaObject::invokeMethod(context_.get(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

Scheduler::TaskID QtScheduler::postDelayed(Duration delay, Task task) {
    const TaskID id = ++lastID_;
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(true);
    timer->setTimerType(delay >= coarseFrom ? Qt::CoarseTimer : Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, context_.get(), [this, id, timer, task = std::move(task)] {
        timers_.erase(id);
        timer->deleteLater();
        task();
    });
    timers_.emplace(id, timer);
    timer->start(timerMilliseconds(delay));
    return id;
}

void QtScheduler::cancel(TaskID id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    found->second->stop();
    found->second->deleteLater();
    timers_.erase(found);
}

Scheduler::MonotonicTime QtScheduler::now() const { return std::chrono::steady_clock::now(); }

Scheduler::WallTime QtScheduler::wallNow() const { return std::chrono::system_clock::now(); }

}  // namespace drevon::app
