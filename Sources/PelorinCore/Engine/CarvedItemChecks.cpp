/*
 * Moves each job from queued through running to done under one mutex, which also guards the queue
 * and the stop flag. Whichever thread marks a job running, a worker or the caller of finish, runs
 * it with the mutex released. Its results may be read once done has been seen under that mutex.
 */
#include "PelorinCore/Engine/CarvedItemChecks.hpp"

#include <algorithm>
#include <span>

#include "PelorinCore/Engine/JPEGScanCheck.hpp"
#include "VyraKit/Utilities/VyraSha256Stream.hpp"

namespace pelorin {

unsigned CarvedItemChecks::defaultWorkers() {
    const unsigned processors = std::thread::hardware_concurrency();
    // An unknown processor count is reported as 0 and also gives no workers.
    return processors > 1 ? processors : 0;
}

CarvedItemChecks::CarvedItemChecks(unsigned workers) {
    workers_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

CarvedItemChecks::~CarvedItemChecks() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    queued_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void CarvedItemChecks::start(const Ticket& job) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(job);
    }
    queued_.notify_one();
}

bool CarvedItemChecks::done(const Ticket& job) {
    const std::lock_guard lock(mutex_);
    return job->state_ == Job::State::done;
}

void CarvedItemChecks::finish(const Ticket& job) {
    std::unique_lock lock(mutex_);
    if (job->state_ == Job::State::queued) {
        // Off the queue before the mutex is released, so no worker can begin it too.
        std::erase(queue_, job);
        job->state_ = Job::State::running;
        lock.unlock();
        run(*job);
        lock.lock();
        job->state_ = Job::State::done;
    }
    finished_.wait(lock, [&] { return job->state_ == Job::State::done; });
    if (job->failure) std::rethrow_exception(job->failure);
}

void CarvedItemChecks::drop(const Ticket& job) {
    const std::lock_guard lock(mutex_);
    // The state stays queued, so a later finish would still run the job.
    if (job->state_ == Job::State::queued) std::erase(queue_, job);
}

void CarvedItemChecks::run(Job& job) {
    try {
        const std::span<const std::uint8_t> delivered(job.bytes.data(), static_cast<std::size_t>(job.delivered));
        vyra::VyraSha256Stream digest;
        // With 4096 bytes to digest but 1000 delivered, 1000 are digested.
        digest.update(delivered.data(), static_cast<std::size_t>(std::min(job.digestLength, job.delivered)));
        job.sha256 = digest.hexDigest();
        job.holdsTogether = job.checkPicture && job.delivered == job.wanted &&
                            JPEGScanCheck::holdsTogether(delivered);
    } catch (...) {
        // An exception leaving a worker thread would end the program, so it is kept for finish to
        // rethrow.
        job.failure = std::current_exception();
    }
}

void CarvedItemChecks::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const Ticket job = queue_.front();
        queue_.pop_front();
        job->state_ = Job::State::running;
        lock.unlock();
        run(*job);
        lock.lock();
        job->state_ = Job::State::done;
        // Waiters may want different jobs; waking just one could wake the wrong one.
        finished_.notify_all();
    }
}

}  // namespace pelorin
