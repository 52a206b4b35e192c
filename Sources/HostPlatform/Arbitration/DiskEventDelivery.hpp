#pragma once
// The delivery thread of a session: the disks present at the start, then each event its source
// reports, until stopped. A backend keeps it as its last member, so the thread has ended before
// anything it reads is destroyed.

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "HostPlatform/Arbitration/DiskArbitration.hpp"

namespace host {

struct DiskEvent {
    bool appeared = false;
    std::string bsdName;

    bool operator==(const DiskEvent&) const = default;
};

class DiskEventSource {
public:
    virtual ~DiskEventSource() = default;
    // Whole disks present when delivery starts.
    virtual std::vector<std::string> presentWholeDisks() = 0;
    // Blocks until the next arrival or removal of a whole disk; nothing once `stop` is requested.
    virtual std::optional<DiskEvent> nextEvent(std::stop_token stop) = 0;
};

class DiskEventDelivery {
public:
    DiskEventDelivery() = default;
    DiskEventDelivery(const DiskEventDelivery&) = delete;
    DiskEventDelivery& operator=(const DiskEventDelivery&) = delete;
    ~DiskEventDelivery() { stop(); }

    // Does nothing while delivering.
    void start(std::unique_ptr<DiskEventSource> source, DiskArbitration::Callback appeared,
               DiskArbitration::Callback disappeared);
    void stop();

private:
    std::mutex mutex_;
    std::jthread thread_;
};

}  // namespace host
