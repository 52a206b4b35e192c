#pragma once
// A serial queue of delayed tasks on a Clock: the debounces and burst windows of the monitors.
//
// Tasks run one at a time, in the order they fall due (those due at the same moment in the order they were
// scheduled). On a real clock they run on the queue's own thread; on a ManualClock they run while the clock is
// advanced, in the advancing thread. A task that throws is abandoned and the queue goes on.
// After stop() (or destruction) returns, no task is running and none will run.

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "HostPlatform/Clock.hpp"

namespace host {

class DelayedTaskQueue {
    struct State;

public:
    using Task = std::function<void()>;

    // Cancels one scheduled task. Copies refer to the same task; a handle that outlives its queue is harmless.
    class Handle {
    public:
        Handle() = default;
        // True when the task had not started yet and now never will.
        bool cancel();

    private:
        friend class DelayedTaskQueue;
        Handle(std::weak_ptr<State> state, Clock::MonotonicTime due, std::uint64_t sequence)
            : state_(std::move(state)), due_(due), sequence_(sequence) {}

        std::weak_ptr<State> state_;
        Clock::MonotonicTime due_{};
        std::uint64_t sequence_ = 0;
    };

    // The clock must outlive the queue.
    explicit DelayedTaskQueue(Clock& clock = SystemClock::shared());
    ~DelayedTaskQueue();
    DelayedTaskQueue(const DelayedTaskQueue&) = delete;
    DelayedTaskQueue& operator=(const DelayedTaskQueue&) = delete;

    // Runs `task` once `delay` has passed (a negative delay counts as zero). After stop() the task is dropped.
    Handle schedule(Clock::Duration delay, Task task);
    void cancelAll();
    // Drops every pending task and waits for a running one to finish (unless called from that task).
    void stop();

private:
    std::shared_ptr<State> state_;
    std::thread worker_;
};

}  // namespace host
