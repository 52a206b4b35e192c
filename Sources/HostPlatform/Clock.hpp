#pragma once
// Time as the timing rules of the system see it: a monotonic clock for delays and elapsed times, and the wall clock
// for time stamps. Code that waits or stamps takes a Clock, so tests run it on a ManualClock without sleeping.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace host {

class Clock {
public:
    using MonotonicTime = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    // Work that waits for a moment on the monotonic clock (a queue of delayed tasks).
    class Timed {
    public:
        virtual ~Timed() = default;
        virtual std::optional<MonotonicTime> nextDeadline() const = 0;
        // Runs whatever is due at the clock's current time.
        virtual void runDue() = 0;
    };

    virtual ~Clock() = default;
    virtual MonotonicTime now() const = 0;
    virtual WallTime wallNow() const = 0;

    // A clock that moves only when told takes over the waiting: it answers true and from then on calls `timed`
    // as it moves. A real clock answers false and the timed work waits on its own thread.
    virtual bool drive(const std::shared_ptr<Timed>& timed) { return static_cast<void>(timed), false; }
};

class SystemClock final : public Clock {
public:
    static SystemClock& shared();
    MonotonicTime now() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
};

// A clock for tests: both times stand still until advance() moves them together.
class ManualClock final : public Clock {
public:
    explicit ManualClock(WallTime wallStart = WallTime(std::chrono::seconds(1797222454)));  // 2026-12-14T04:27:34Z

    MonotonicTime now() const override;
    WallTime wallNow() const override;
    bool drive(const std::shared_ptr<Timed>& timed) override;

    // Moves time forward by `by` (a negative step counts as zero). Work that falls due on the way runs before this
    // returns, in the calling thread, each at its own due time, so a task that schedules another inside the step
    // sees it run too.
    void advance(Duration by);

private:
    std::vector<std::shared_ptr<Timed>> driven();

    mutable std::mutex mutex_;
    MonotonicTime now_{};
    WallTime wallStart_;
    std::vector<std::weak_ptr<Timed>> timed_;
};

}  // namespace host
