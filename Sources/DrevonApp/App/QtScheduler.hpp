#pragma once
// The scheduler of the running program: tasks run on the thread of the Qt event loop that owns the scheduler.
// A Qt timer waits at most 2^31 - 1 ms (24.8 days); a longer delay is waited out in legs, each one re-armed from
// the time left, so a task never runs before its own deadline.

#include <functional>
#include <limits>
#include <map>
#include <memory>

#include <QObject>

#include "DrevonApp/App/Scheduler.hpp"

class QTimer;

namespace drevon::app {

class QtScheduler final : public Scheduler {
public:
    using Clock = std::function<MonotonicTime()>;

    static constexpr Duration longestTimerWait = std::chrono::milliseconds(std::numeric_limits<int>::max());

    // Lives on the calling thread, which must run a Qt event loop. Tests hand in a clock of their own and a
    // shorter longest wait, to see legs re-armed without waiting for weeks.
    explicit QtScheduler(Clock clock = &std::chrono::steady_clock::now, Duration longestWait = longestTimerWait);
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    void post(Task task) override;
    TaskID postDelayed(Duration delay, Task task) override;
    void cancel(TaskID id) override;
    MonotonicTime now() const override;
    WallTime wallNow() const override;

private:
    // Arms the timer for the next leg towards `deadline`, or runs the task when the deadline has come.
    void armOrRun(TaskID id, QTimer* timer, MonotonicTime deadline, const Task& task);

    Clock clock_;
    Duration longestWait_;
    // Queued calls and timers are tied to this object, so none reaches a destroyed scheduler.
    std::unique_ptr<QObject> context_;
    std::map<TaskID, QTimer*> timers_;
    TaskID lastID_ = 0;
};

}  // namespace drevon::app
