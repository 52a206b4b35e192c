/*
 * Passes tasks from posting threads to the thread that runs them, through a deque guarded by one
 * mutex.
 */
#include "VyraKit/System/VyraMainThreadDispatcher.hpp"

#include <utility>

namespace vyra {

void VyraMainThreadQueue::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
}

std::size_t VyraMainThreadQueue::runPending() {
    std::deque<Task> due;
    {
        std::lock_guard lock(mutex_);
        // Emptying the deque here lets tasks run unlocked, so a task may call post() without
        // deadlock.
        due.swap(tasks_);
    }
    for (auto& task : due) task();
    return due.size();
}

std::size_t VyraMainThreadQueue::runPending(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(mutex_);
        posted_.wait_for(lock, timeout, [&] { return !tasks_.empty(); });
    }
    return runPending();
}

}  // namespace vyra
