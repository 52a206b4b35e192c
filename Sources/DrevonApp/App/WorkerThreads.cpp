/*
 * Runs each job on its own thread, tracked in a list guarded by mutex_. A worker raises its
 * finished flag as its last locked step; start() joins flagged workers, while waitUntilIdle() only
 * watches the flags.
 */
#include "DrevonApp/App/WorkerThreads.hpp"

#include <algorithm>
#include <utility>

namespace drevon::app {

WorkerThreads::~WorkerThreads() { joinAll(); }

void WorkerThreads::start(std::function<void()> job) {
    std::list<Worker> done;
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        // Taken before the splice, which moves this node into the other list.
        const auto next = std::next(it);
        if (it->finished->load()) done.splice(done.end(), workers_, it);
        it = next;
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::thread([this, job = std::move(job), finished] {
                            try {
                                job();
                            } catch (...) {
                            }
                            {
                                // Under the lock, so a waiter cannot miss it between its check and its wait.
                                std::lock_guard ended(mutex_);
                                finished->store(true);
                            }
                            jobEnded_.notify_all();
                        }),
                        finished});
    // mutex_ is still held, yet this cannot deadlock: a worker seen as finished has already
    // released it.
    for (auto& worker : done) worker.thread.join();
}

void WorkerThreads::joinAll() {
    std::list<Worker> all;
    {
        // Joined outside the lock, because a running worker needs mutex_ to set its flag before it
        // can end.
        std::lock_guard lock(mutex_);
        all.swap(workers_);
    }
    for (auto& worker : all) worker.thread.join();
}

bool WorkerThreads::waitUntilIdle(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return jobEnded_.wait_for(lock, bound, [this] {
        return std::all_of(workers_.begin(), workers_.end(),
                           [](const Worker& worker) { return worker.finished->load(); });
    });
}

}  // namespace drevon::app
