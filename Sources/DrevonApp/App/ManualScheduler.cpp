/*
 * Runs tasks on a clock that moves only in advance(). Tasks wait in a map sorted by due time and
 * ID, while a second map gives cancel() the due time it needs to build that key. Posts from other
 * threads stay in an inbox until waitAndRunPosted() moves them over. One mutex guards all this
 * state.
 */
#include "DrevonApp/App/ManualScheduler.hpp"

#include <algorithm>

#include "DrevonApp/App/SchedulerTime.hpp"

namespace drevon::app {

ManualScheduler::ManualScheduler(WallTime wallStart) : wallStart_(wallStart) {}

void ManualScheduler::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (std::this_thread::get_id() == owner_) {
            enqueueLocked(now_, std::move(task));
            return;
        }
        inbox_.push_back(std::move(task));
    }
    posted_.notify_all();
}

Scheduler::TaskID ManualScheduler::postDelayed(Duration delay, Task task) {
    std::lock_guard lock(mutex_);
    enqueueLocked(saturatingLater(now_, delay), std::move(task));
    return lastID_;
}

void ManualScheduler::enqueueLocked(MonotonicTime due, Task task) {
    // IDs only grow, so tasks due at the same moment sort in the order they were queued.
    const TaskID id = ++lastID_;
    tasks_.emplace(Key{due, id}, std::move(task));
    dueByID_.emplace(id, due);
}

void ManualScheduler::cancel(TaskID id) {
    std::lock_guard lock(mutex_);
    const auto found = dueByID_.find(id);
    if (found == dueByID_.end()) return;
    tasks_.erase(Key{found->second, id});
    dueByID_.erase(found);
}

Scheduler::MonotonicTime ManualScheduler::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

Scheduler::WallTime ManualScheduler::wallNow() const {
    std::lock_guard lock(mutex_);
    return wallStart_ + std::chrono::duration_cast<WallTime::duration>(now_.time_since_epoch());
}

// With tasks due at 2 s and 5 s, advance(4 s) from 0 runs the first with now() at 2 s, then stops
// at 4 s with the second still waiting.
void ManualScheduler::advance(Duration by) {
    std::unique_lock lock(mutex_);
    const auto target = saturatingLater(now_, by);
    while (!tasks_.empty() && tasks_.begin()->first.first <= target) {
        auto next = tasks_.extract(tasks_.begin());
        dueByID_.erase(next.key().second);
        now_ = std::max(now_, next.key().first);
        // A task may itself call post(), cancel() or now(), which lock this same non-recursive
        // mutex and would deadlock if it were still held.
        lock.unlock();
        next.mapped()();
        lock.lock();
    }
    now_ = target;
}

bool ManualScheduler::waitAndRunPosted(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(mutex_);
        if (!posted_.wait_for(lock, timeout, [this] { return !inbox_.empty(); })) return false;
        for (auto& task : inbox_) enqueueLocked(now_, std::move(task));
        inbox_.clear();
    }
    runReady();
    return true;
}

std::size_t ManualScheduler::pendingCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size() + inbox_.size();
}

}  // namespace drevon::app
