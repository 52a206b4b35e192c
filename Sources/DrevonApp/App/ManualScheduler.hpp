#pragma once
// A scheduler for tests: time stands still until advance() moves it, and tasks run in the advancing thread, each
// at its own due time. Tasks posted from other threads wait until the test lets them run.

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include "DrevonApp/App/Scheduler.hpp"

namespace drevon::app {

class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(WallTime wallStart = WallTime(std::chrono::seconds(1797222454)));  // 2026-12-14T04:27:34Z

    void post(Task task) override;
    TaskID postDelayed(Duration delay, Task task) override;
    void cancel(TaskID id) override;
    MonotonicTime now() const override;
    WallTime wallNow() const override;

    // Moves time forward by `by` (a negative step counts as none), running every task that falls due on the way,
    // those due at the same moment in the order they were posted; a task posted meanwhile runs too when it falls
    // due within the step.
    void advance(Duration by);
    // Runs what is due now.
    void runReady() { advance(Duration::zero()); }
    // Waits, in real time and at most `timeout`, until a task is due now (one that a worker thread posted), then
    // runs everything due. False when nothing came.
    bool waitAndRunPosted(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Tasks waiting to run, due or not.
    std::size_t pendingCount() const;

private:
    using Key = std::pair<MonotonicTime, TaskID>;

    bool hasDueTaskLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    MonotonicTime now_{};
    WallTime wallStart_;
    TaskID lastID_ = 0;
    std::map<Key, Task> tasks_;
    std::map<TaskID, MonotonicTime> dueByID_;
};

}  // namespace drevon::app
