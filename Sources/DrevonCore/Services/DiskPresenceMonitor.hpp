#pragma once
// Tells the studio when a whole physical disk is attached or detached, so it can refresh on an arrival and drop a
// vanished drive on a removal. Dropped on the way: names that are not "disk…", the burst of arrivals reported for
// the disks already present when the monitor starts, arrivals of disk images, synthesized APFS disks and network
// volumes, and arrivals of disks already gone when they are described.
//
// Events are delivered on the disk session's own thread, one at a time; a receiver that touches the user
// interface hops to the main thread itself. When stop() returns no event is being delivered and none will be.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "HostPlatform/Arbitration/DiskArbitration.hpp"
#include "HostPlatform/Clock.hpp"

namespace drevon {

class DiskPresenceMonitor {
public:
    struct Event {
        enum class Kind { appeared, disappeared };

        Kind kind = Kind::appeared;
        std::string bsdName;

        static Event appeared(std::string bsdName) { return {Kind::appeared, std::move(bsdName)}; }
        static Event disappeared(std::string bsdName) { return {Kind::disappeared, std::move(bsdName)}; }

        bool operator==(const Event&) const = default;
    };

    using EventHandler = std::function<void(const Event&)>;
    // Nothing when no session can be made.
    using SessionFactory = std::function<std::unique_ptr<host::DiskArbitration>()>;

    // A negative window counts as 0. The window is measured on the clock's monotonic time.
    DiskPresenceMonitor(double initialBurstSuppressionSeconds, EventHandler onEvent,
                        host::Clock& clock = host::SystemClock::shared(),
                        SessionFactory createSession = host::createDiskArbitrationSession);
    ~DiskPresenceMonitor();
    DiskPresenceMonitor(const DiskPresenceMonitor&) = delete;
    DiskPresenceMonitor& operator=(const DiskPresenceMonitor&) = delete;

    // Does nothing while running. Without a session the monitor silently stays stopped.
    void start();
    // Does nothing while stopped.
    void stop();
    bool isRunning() const;

    double initialBurstSuppressionSeconds() const { return initialBurstSuppressionSeconds_; }

    static bool isVirtualOrSyntheticDisk(const host::DiskDescription& description);

private:
    void handleCallback(const std::string& bsdName, bool appeared);

    const EventHandler onEvent_;
    const double initialBurstSuppressionSeconds_;
    host::Clock& clock_;
    const SessionFactory createSession_;

    mutable std::mutex lock_;  // guards the three below
    std::shared_ptr<host::DiskArbitration> session_;
    host::Clock::MonotonicTime startedAt_{};
    bool isRunning_ = false;
};

}  // namespace drevon
