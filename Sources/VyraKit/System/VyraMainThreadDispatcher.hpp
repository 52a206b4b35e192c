#pragma once
// Work that must run on the application's main thread (hot-key actions, interface updates) is handed over through
// this interface. The studio passes its event loop; programs without one, and tests, use VyraMainThreadQueue.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace vyra {

class VyraMainThreadDispatcher {
public:
    using Task = std::function<void()>;

    virtual ~VyraMainThreadDispatcher() = default;
    // Queues `task` to run later on the main thread; never runs it before returning. Any thread may call it.
    virtual void post(Task task) = 0;
};

// A main thread of the caller's own: posted tasks wait until the thread that owns the queue runs them.
class VyraMainThreadQueue final : public VyraMainThreadDispatcher {
public:
    void post(Task task) override;

    // Runs the tasks queued so far, in the order they were posted, and tells how many ran. Tasks they post in turn
    // wait for the next call.
    std::size_t runPending();

    // Waits up to `timeout` for a task to be queued, then runs the pending tasks as runPending() does.
    std::size_t runPending(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Task> tasks_;
};

}  // namespace vyra
