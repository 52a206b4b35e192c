#pragma once
// Lets a long operation report progress at most every 0.08 seconds, plus whenever a step finishes.
// It starts as if the last report lay in the distant past, so the first check is always due.

#include <chrono>
#include <optional>

#include "HostPlatform/Clock.hpp"

namespace pelorin {

class ProgressThrottle {
public:
    explicit ProgressThrottle(const host::Clock& clock) : clock_(&clock) {}

    // True when a report is due now (and then counts it as sent); `force` makes it due regardless.
    bool due(bool force = false) {
        const auto now = clock_->now();
        if (!force && last_ && now - *last_ < interval) return false;
        last_ = now;
        return true;
    }

private:
    static constexpr std::chrono::milliseconds interval{80};
    const host::Clock* clock_;
    std::optional<host::Clock::MonotonicTime> last_;
};

}  // namespace pelorin
