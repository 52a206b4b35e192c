#include "DrevonApp/App/WorkerThreads.hpp"

#include <utility>

namespace drevon::app {

WorkerThreads::~WorkerThreads() { joinAll(); }

void WorkerThreads::start(std::function<void()> job) {
    std::list<Worker> done;
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        const auto next = std::next(it);
        if (it->finished->load()) done.splice(done.end(), workers_, it);
        it = next;
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::thread([job = std::move(job), finished] {
                            try {
                                job();
                            } catch (...) {
                            }
                            finished->store(true);
                        }),
                        finished});
    for (auto& worker : done) worker.thread.join();
}

void WorkerThreads::joinAll() {
    std::list<Worker> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(workers_);
    }
    for (auto& worker : all) worker.thread.join();
}

}  // namespace drevon::app
