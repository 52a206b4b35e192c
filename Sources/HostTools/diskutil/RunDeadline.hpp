#pragma once
// A time limit on one run of a tool: when it passes before the run ends, the run is cancelled (its tool
// terminated), and the deadline says it passed.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "VyraKit/System/VyraProcessCancellation.hpp"

namespace diskutil {

class RunDeadline {
public:
    explicit RunDeadline(std::chrono::seconds limit);
    ~RunDeadline();
    RunDeadline(const RunDeadline&) = delete;
    RunDeadline& operator=(const RunDeadline&) = delete;

    // The token to run the tool with.
    vyra::VyraProcessCancellation& cancellation() { return cancellation_; }
    std::chrono::seconds limit() const { return limit_; }
    // Whether the limit passed before the run ended (and the run was cancelled for it).
    bool passed() const;

private:
    std::chrono::seconds limit_;
    vyra::VyraProcessCancellation cancellation_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool over_ = false;
    bool passed_ = false;
    std::thread timer_;
};

}  // namespace diskutil
