/*
 * Waits for disk events on a libudev monitor and returns the kernel name of the device that
 * changed. An eventfd is polled beside the monitor so that a stop request ends a wait without a
 * timeout. If udev or the monitor cannot be set up, the feed reports no change and simply waits
 * for the stop.
 */
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "HostPlatform/Arbitration/BlockChangeFeed.hpp"

namespace host {

namespace {

class UdevBlockChangeFeed final : public BlockChangeFeed {
public:
    explicit UdevBlockChangeFeed(const std::string& group) : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        udev_ = udev_new();
        if (udev_ == nullptr) return;
        monitor_ = udev_monitor_new_from_netlink(udev_, group.c_str());
        if (monitor_ == nullptr) return;
        if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", "disk") < 0 ||
            udev_monitor_enable_receiving(monitor_) < 0) {
            // The unref returns null, so a monitor that failed here looks like one that was never
            // made.
            monitor_ = udev_monitor_unref(monitor_);
        }
    }

    ~UdevBlockChangeFeed() override {
        if (monitor_ != nullptr) udev_monitor_unref(monitor_);
        if (udev_ != nullptr) udev_unref(udev_);
        if (wake_ >= 0) ::close(wake_);
    }

    std::optional<std::string> waitForChange(std::stop_token stop) override {
        // On a token already stopped the callback runs at once, and its destructor waits for a
        // call still running on another thread.
        std::stop_callback wakeUp(stop, [this] {
            const std::uint64_t one = 1;
            (void)::write(wake_, &one, sizeof one);
        });
        while (!stop.stop_requested()) {
            // poll ignores an entry with a negative descriptor, so a missing monitor needs no
            // branch of its own.
            pollfd fds[2] = {{wake_, POLLIN, 0}, {monitor_ != nullptr ? udev_monitor_get_fd(monitor_) : -1, POLLIN, 0}};
            // Without the wake-up descriptor the stop is noticed at the next timeout instead.
            if (::poll(fds, 2, wake_ >= 0 ? -1 : 200) < 0 && errno != EINTR) return std::nullopt;
            if (stop.stop_requested()) return std::nullopt;
            if ((fds[1].revents & POLLIN) != 0) {
                if (udev_device* device = udev_monitor_receive_device(monitor_)) {
                    const char* name = udev_device_get_sysname(device);
                    // Copied before the unref, since the name belongs to the device.
                    std::string changed = name != nullptr ? name : "";
                    udev_device_unref(device);
                    return changed;
                }
            }
        }
        return std::nullopt;
    }

private:
    int wake_ = -1;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};

}  // namespace

// The "udev" group carries events after udev has processed them; without its control socket only
// the kernel's own events can be expected.
std::string blockEventGroup(const LinuxRoot& root) {
    std::error_code error;
    return std::filesystem::exists(root / "run/udev/control", error) ? "udev" : "kernel";
}

std::unique_ptr<BlockChangeFeed> makeUdevBlockChangeFeed(const std::string& group) {
    return std::make_unique<UdevBlockChangeFeed>(group);
}

}  // namespace host
