#pragma once
// The background threads of the studio's slow work (drive inspection, live samples). Each job runs on a thread of
// its own; finished threads are reaped as new ones start, and every thread is joined before its owner dies.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace drevon::app {

class WorkerThreads {
public:
    WorkerThreads() = default;
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // A job that throws ends its thread quietly: the work it stood for is dropped, the process goes on.
    void start(std::function<void()> job);
    // Waits for every running job. Not to be called from a job.
    void joinAll();
    // Waits at most `bound` for every running job to end; true when none runs any more.
    bool waitUntilIdle(std::chrono::milliseconds bound);

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    std::mutex mutex_;
    std::condition_variable jobEnded_;
    std::list<Worker> workers_;
};

}  // namespace drevon::app
