#include "HostPlatform/Linux/ProbeEndWait.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>

#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/Linux/DiskProbeClaim.hpp"
#include "HostPlatform/Processes/ProcessAncestry.hpp"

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

// Until `stillIt` says no, asked again every 10 ms, or `deadline` passes; true when it said no.
bool askedUntilGone(const std::function<bool()>& stillIt, Clock::time_point deadline) {
    constexpr auto retry = std::chrono::milliseconds(10);
    for (;;) {
        if (!stillIt()) return true;
        if (Clock::now() + retry > deadline) return false;
        std::this_thread::sleep_for(retry);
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

std::optional<Clock::time_point> processStartedAt(const LinuxRoot& root, pid_t pid) {
    if (root.path != "/") return std::nullopt;
    const auto ticks = processStartOf(pid);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    timespec sinceBoot{};
    if (!ticks || perSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0) return std::nullopt;
    // The kernel counts a process's start from boot, suspended time included: so does the boot clock.
    const auto started = std::chrono::duration<double>(static_cast<double>(*ticks) / static_cast<double>(perSecond));
    const auto now = std::chrono::seconds(sinceBoot.tv_sec) + std::chrono::nanoseconds(sinceBoot.tv_nsec);
    if (started > now) return Clock::now();
    return Clock::now() - std::chrono::duration_cast<Clock::duration>(now - started);
}

bool processEndedBy(const LinuxRoot& root, pid_t pid, const std::function<bool()>& stillIt,
                    Clock::time_point deadline) {
    if (root.path != "/") return askedUntilGone(stillIt, deadline);
    const int held = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const int error = errno;
    const FileDescriptor process(held);
    if (!process.isOpen()) return error == ENOSYS ? askedUntilGone(stillIt, deadline) : !stillIt();
    // The descriptor reads as ready once the process it holds has ended.
    return !stillIt() || readableBy(process.get(), deadline);
}

}  // namespace host
