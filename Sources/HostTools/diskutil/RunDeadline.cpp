/*
 * A timer thread waits for the destructor's signal or for the limit, whichever comes first, and
 * cancels the run on the limit.
 */
#include "RunDeadline.hpp"

namespace diskutil {

RunDeadline::RunDeadline(std::chrono::seconds limit) : limit_(limit) {
    timer_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        if (ended_.wait_for(lock, limit_, [this] { return over_; })) return;
        passed_ = true;
        // Unlocked first so passed() need not wait for cancel().
        lock.unlock();
        cancellation_.cancel();
    });
}

RunDeadline::~RunDeadline() {
    {
        std::lock_guard lock(mutex_);
        over_ = true;
    }
    ended_.notify_all();
    timer_.join();
}

bool RunDeadline::passed() const {
    std::lock_guard lock(mutex_);
    return passed_;
}

}  // namespace diskutil
