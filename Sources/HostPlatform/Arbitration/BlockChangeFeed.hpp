#pragma once
// Wakes the Linux session whenever the kernel adds, removes or changes a block device.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "HostPlatform/HostBackend.hpp"

namespace host {

class BlockChangeFeed {
public:
    virtual ~BlockChangeFeed() = default;
    // Blocks until a block device changed, then names it ("sdb", "loop3"; empty when the change names no device);
    // none once `stop` was requested.
    virtual std::optional<std::string> waitForChange(std::stop_token stop) = 0;
};

// The netlink group that carries block device events on the machine under `root`: "udev" while a udev
// daemon runs (its control socket exists), whose events come once udev has recorded the device;
// otherwise "kernel", the kernel's own events, which are all there is without the daemon.
std::string blockEventGroup(const LinuxRoot& root);

// A monitor of the "block" subsystem on the netlink group `group` ("udev" or "kernel"). Where the
// group cannot be reached (a container without its netlink socket) the feed reports no change and
// only waits for the stop.
std::unique_ptr<BlockChangeFeed> makeUdevBlockChangeFeed(const std::string& group);

}  // namespace host
