#pragma once
// A scheduler for tests: time stands still until advance() moves it, and tasks run in the advancing thread, each
// at its own due time. Tasks posted from other threads (the results of workers) wait until the test lets them in
// with waitAndRunPosted(), so a test decides where in its steps a result arrives.

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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
    // Waits, in real time and at most `timeout`, until another thread has posted a task, then lets in every task
    // posted so far and runs everything due. False when nothing came. The default wait is a hang guard only: a
    // worker on a loaded machine takes its time, and a test waits for its result, not for a clock.
    bool waitAndRunPosted(std::chrono::milliseconds timeout = std::chrono::minutes(5));
    // Tasks waiting to run, due or not.
    std::size_t pendingCount() const;

private:
    using Key = std::pair<MonotonicTime, TaskID>;

    void enqueueLocked(MonotonicTime due, Task task);

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    const std::thread::id owner_ = std::this_thread::get_id();
    std::vector<Task> inbox_;  // posted from other threads, not yet let in
    MonotonicTime now_{};
    WallTime wallStart_;
    TaskID lastID_ = 0;
    std::map<Key, Task> tasks_;
    std::map<TaskID, MonotonicTime> dueByID_;
};

}  // namespace drevon::app
