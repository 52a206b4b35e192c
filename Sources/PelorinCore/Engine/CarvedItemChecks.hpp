#pragma once
// The work on carved items that the sweep need not wait for: the digest of an item's first bytes
// and, for a photo, the check that its picture holds together. Jobs run on worker threads while the
// sweep reads on, each on its own copy of the item's bytes; the sweep takes their outcomes in the
// order the items lie on the source, so what it finds does not depend on how many workers there
// are or how fast they run. A job that no worker has begun is run by the thread that waits for it,
// so the work gets done with any number of workers, none included.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PelorinCore/Engine/LargePageBuffer.hpp"

namespace pelorin {

class CarvedItemChecks {
public:
    struct Job {
        GrowingLargePageBuffer bytes;     // holds the item's first bytes, or a photo's whole, and maybe more
        std::int64_t wanted = 0;          // how many bytes were read for the job
        std::int64_t delivered = 0;       // how many of them the source delivered
        std::int64_t digestLength = 0;    // how many to digest, of those delivered
        bool checkPicture = false;        // a photo, all of whose wanted bytes must hold together

        // What the job found, once it is done.
        std::string sha256;
        bool holdsTogether = false;
        std::exception_ptr failure;

    private:
        friend class CarvedItemChecks;
        enum class State { queued, running, done };
        State state_ = State::queued;
    };
    using Ticket = std::shared_ptr<Job>;

    // One worker per processor the machine reports: the sweep's own thread mostly waits for its
    // reads. None on a machine of one processor, where the sweep checks each item itself.
    static unsigned defaultWorkers();

    explicit CarvedItemChecks(unsigned workers);
    // Jobs not yet begun are dropped; the workers finish the ones they run.
    ~CarvedItemChecks();
    CarvedItemChecks(const CarvedItemChecks&) = delete;
    CarvedItemChecks& operator=(const CarvedItemChecks&) = delete;

    void start(const Ticket& job);
    bool done(const Ticket& job);
    // Waits until the job is done, running it on this thread if no worker has begun it; a failure
    // of the job is thrown here.
    void finish(const Ticket& job);
    // A job whose outcome is no longer wanted: it is not begun if it has not been.
    void drop(const Ticket& job);

private:
    static void run(Job& job);
    void work();

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Ticket> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace pelorin
