/*
 * Reports folder changes by calling a handler from a background thread. makeFolderEventMonitor
 * sets up an inotify queue and an eventfd, then starts readEvents, which sleeps in poll on both.
 * watch adds folders to the queue while the thread runs; the destructor sets the stop flag and
 * writes to the eventfd to end the sleep. Both sides hold the MonitorState through a shared_ptr,
 * and its descriptors close when the last holder lets go.
 */
#include "HostPlatform/FolderEvents.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

namespace host {
namespace {

// Entries written, deleted, renamed or grown, and the folder itself going away.
constexpr std::uint32_t kChangeMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

// Shared with the reader thread, so the thread may outlive a monitor destroyed from its own handler.
struct MonitorState {
    int inotifyFd = -1;
    int wakeFd = -1;
    FolderEventMonitor::Handler handler;
    std::atomic<bool> stopped{false};

    ~MonitorState() {
        if (inotifyFd >= 0) ::close(inotifyFd);
        if (wakeFd >= 0) ::close(wakeFd);
    }
};

void readEvents(const std::shared_ptr<MonitorState>& state) {
    // Events are read in place from this buffer, so it needs their alignment.
    alignas(inotify_event) char buffer[16 * 1024];
    while (!state->stopped.load()) {
        pollfd fds[2] = {{state->inotifyFd, POLLIN, 0}, {state->wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (state->stopped.load()) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const ssize_t length = ::read(state->inotifyFd, buffer, sizeof buffer);
        if (length <= 0) continue;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each event is followed by len bytes of name, so the next one starts past both. The
            // step comes before the handling, since the continue below would otherwise meet the
            // same event forever.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // A removed watch says so once more; an overflowing queue still means something changed.
            if ((event->mask & IN_IGNORED) != 0) continue;
            // An earlier handler call in this batch may have destroyed the monitor, so the rest
            // must go unreported.
            if (state->stopped.load()) return;
            state->handler();
        }
    }
}

class InotifyFolderMonitor final : public FolderEventMonitor {
public:
    explicit InotifyFolderMonitor(Handler onChange) : state_(std::make_shared<MonitorState>()) {
        state_->handler = std::move(onChange);
        state_->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (state_->inotifyFd < 0) throw std::system_error(errno, std::generic_category(), "inotify_init1");
        state_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (state_->wakeFd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
        // Started last, once both descriptors exist: a throw above leaves no thread to join, and
        // the state closes what was opened.
        reader_ = std::thread([state = state_] { readEvents(state); });
    }

    ~InotifyFolderMonitor() override {
        // The flag is set before the write, so the woken thread finds it set.
        state_->stopped.store(true);
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(state_->wakeFd, &one, sizeof one);
        if (reader_.get_id() == std::this_thread::get_id()) {
            reader_.detach();  // destroyed from the handler: the thread ends when the handler returns
        } else {
            reader_.join();
        }
    }

    bool watch(const std::filesystem::path& folder) override {
        return ::inotify_add_watch(state_->inotifyFd, folder.c_str(), kChangeMask | IN_ONLYDIR) >= 0;
    }

private:
    std::shared_ptr<MonitorState> state_;
    std::thread reader_;
};

}  // namespace

std::unique_ptr<FolderEventMonitor> makeFolderEventMonitor(FolderEventMonitor::Handler onChange) {
    return std::make_unique<InotifyFolderMonitor>(std::move(onChange));
}

}  // namespace host
