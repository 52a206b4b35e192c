#pragma once
// A medium on which every read blocks a little and then fails with EIO, as a dying disk's reads do, for tests
// of how soon a scan obeys a pause, a stop or a quit. It counts the reads the program makes; a test acts at a
// chosen read (on the reading thread through `onRead`, or from its own thread while that read is held) and
// bounds the reads made after it. Install it with pelorin::ScopedRawReadSeam.

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "PelorinCore/Engine/RawReadSeam.hpp"

namespace testsupport {

class SlowFailingMedium final : public pelorin::RawReadSeam {
public:
    explicit SlowFailingMedium(std::chrono::microseconds perRead = std::chrono::microseconds(100))
        : perRead_(perRead) {}

    ssize_t read(int, void*, std::size_t, std::uint64_t) override {
        std::this_thread::sleep_for(perRead_);
        std::size_t made = 0;
        {
            std::unique_lock lock(mutex_);
            made = ++reads_;
            changed_.notify_all();
            if (holdAt_ == made) changed_.wait(lock, [this] { return !holdAt_; });
        }
        if (onRead) onRead(made);
        errno = EIO;
        return -1;
    }

    // Called on the reading thread after a read was counted, with its number (1 for the first).
    std::function<void(std::size_t)> onRead;

    std::size_t reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }

    // Read number `read` waits, once it was counted, until release().
    void holdAt(std::size_t read) {
        std::lock_guard lock(mutex_);
        holdAt_ = read;
    }
    void release() {
        std::lock_guard lock(mutex_);
        holdAt_.reset();
        changed_.notify_all();
    }

    // Until `count` reads were made. The bound only keeps a broken program from hanging the test.
    bool waitForReads(std::size_t count) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(2), [&] { return reads_ >= count; });
    }

private:
    std::chrono::microseconds perRead_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::size_t reads_ = 0;
    std::optional<std::size_t> holdAt_;
};

}  // namespace testsupport
