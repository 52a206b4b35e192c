#pragma once
// Wakes the Linux session whenever the kernel adds, removes or changes a block device.

#include <memory>
#include <stop_token>

namespace host {

class BlockChangeFeed {
public:
    virtual ~BlockChangeFeed() = default;
    // Blocks until a block device changed (true) or `stop` was requested (false).
    virtual bool waitForChange(std::stop_token stop) = 0;
};

// A udev monitor of the "block" subsystem. Where udev cannot be reached (a container without its
// netlink socket) the feed reports no change and only waits for the stop.
std::unique_ptr<BlockChangeFeed> makeUdevBlockChangeFeed();

}  // namespace host
