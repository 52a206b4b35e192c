#include "HostPlatform/Linux/ProbeEndWait.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/Linux/DiskProbeClaim.hpp"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// Until `fd` is readable or `deadline` passes; true when it is readable.
bool readableBy(int fd, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Reads what the watch reported, so the next poll waits for news; true when the watch was taken away (the file was
// replaced or removed).
bool drained(int events) {
    alignas(inotify_event) std::array<char, 4096> buffer{};
    bool removed = false;
    for (;;) {
        const auto got = ::read(events, buffer.data(), buffer.size());
        if (got <= 0) return removed;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            removed = removed || (event->mask & IN_IGNORED) != 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

}  // namespace

bool claimLetGoBy(const std::filesystem::path& lockFile, std::string_view deviceNumber,
                  std::optional<std::uint64_t> diskSequence, Clock::time_point deadline) {
    const auto letGo = [&] { return !DiskProbeClaim::isTaken(lockFile, deviceNumber, diskSequence); };
    if (letGo()) return true;
    if (Clock::now() >= deadline) return false;
    const FileDescriptor events(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    const auto watch = [&] {
        return events.isOpen() &&
               ::inotify_add_watch(events.get(), lockFile.c_str(), IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF) >= 0;
    };
    // Asked again once watched, so a claim let go of in between is not missed.
    for (bool watched = watch(); watched; ) {
        if (letGo()) return true;
        if (!readableBy(events.get(), deadline)) return false;
        // A claim file replaced by a private one is watched anew.
        if (drained(events.get())) watched = watch();
    }
    return false;
}

}  // namespace host
