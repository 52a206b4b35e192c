#pragma once
// The studio's main thread as its view model sees it: work handed to it from any thread, delayed work, and the
// time. The program runs it on the Qt event loop; tests on a manual clock, so every debounce, timer and hand-off
// is exercised without sleeping.

#include <chrono>
#include <cstdint>
#include <functional>

namespace drevon::app {

class Scheduler {
public:
    using Task = std::function<void()>;
    using Duration = std::chrono::steady_clock::duration;
    using MonotonicTime = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;
    // Names one delayed task; 0 names none.
    using TaskID = std::uint64_t;

    virtual ~Scheduler() = default;

    // Runs `task` on the main thread soon after. Safe to call from any thread.
    virtual void post(Task task) = 0;
    // Main thread only: runs `task` on the main thread once `delay` has passed (a negative delay counts as none).
    virtual TaskID postDelayed(Duration delay, Task task) = 0;
    // Main thread only: the task will not run. Harmless for a task that already ran, was cancelled, or 0.
    virtual void cancel(TaskID id) = 0;

    virtual MonotonicTime now() const = 0;
    virtual WallTime wallNow() const = 0;
};

}  // namespace drevon::app
