// Two suite applications on one real session bus: this program forks a receiver that listens for the memory
// sibling's commands, then sends it one as the drive-health program would. Exit status 0 means the command arrived
// exactly once, on the receiver's main thread; the program prints what went wrong otherwise.
//
// Usage: suite-command-peer <commands base folder>   (run under dbus-run-session)

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "HostPlatform/Clock.hpp"
#include "VyraKit/System/VyraDistributedNotificationCenter.hpp"
#include "VyraKit/System/VyraSuiteCommandBus.hpp"

namespace {

using namespace std::chrono_literals;
using vyra::VyraSuiteApp;
using vyra::VyraSuiteCommandKind;

// The sender's view of the desktop: the receiver is the running memory sibling.
struct ReceiverAsKestrin final : vyra::VyraWorkspace {
    pid_t receiver;
    explicit ReceiverAsKestrin(pid_t pid) : receiver(pid) {}
    std::vector<vyra::VyraRunningApplication> runningApplications() override {
        return {{.pid = receiver, .bundleIdentifier = "com.brantovel.kestrin", .localizedName = "Kestrin"}};
    }
    void activate(const vyra::VyraRunningApplication&) override {}
    bool openApplication(const std::filesystem::path&, bool) override { return false; }
};

void runFor(vyra::VyraMainThreadQueue& queue, std::chrono::steady_clock::duration span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) queue.runPending(50ms);
}

int receive(const std::filesystem::path& folder, int ready) {
    const auto centre = vyra::connectSessionBusNotificationCenter();
    if (!centre) return std::fprintf(stderr, "receiver: no session bus\n"), 3;
    const auto bus = std::make_shared<vyra::VyraSuiteCommandBus>(
        folder, vyra::VyraSuiteServices{vyra::VyraWorkspace::system(), *centre, host::SystemClock::shared()});
    auto queue = std::make_shared<vyra::VyraMainThreadQueue>();
    const auto mainThread = std::this_thread::get_id();
    int delivered = 0;
    bool offMainThread = false;
    bool rightKind = false;
    const auto listening = bus->startListening(VyraSuiteApp::kestrin, queue, [&](const auto& envelope) {
        ++delivered;
        offMainThread |= std::this_thread::get_id() != mainThread;
        rightKind = envelope.kind == VyraSuiteCommandKind::kestrinToggleHUD;
    });
    // Past the start-up look, only the notification can bring the command.
    runFor(*queue, 600ms);
    if (::write(ready, "R", 1) != 1) return 4;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (delivered == 0 && std::chrono::steady_clock::now() < deadline) queue->runPending(100ms);
    runFor(*queue, 1s);  // a second delivery would come now
    if (delivered != 1 || offMainThread || !rightKind) {
        std::fprintf(stderr, "receiver: %d deliveries, off the main thread: %d, right kind: %d\n", delivered,
                     offMainThread, rightKind);
        return 1;
    }
    return 0;
}

int send(const std::filesystem::path& folder, pid_t receiver, int ready) {
    pollfd waiting{.fd = ready, .events = POLLIN, .revents = 0};
    char byte = 0;
    if (::poll(&waiting, 1, 15'000) != 1 || ::read(ready, &byte, 1) != 1) {
        return std::fprintf(stderr, "sender: the receiver never got ready\n"), 1;
    }
    const auto centre = vyra::connectSessionBusNotificationCenter();
    if (!centre) return std::fprintf(stderr, "sender: no session bus\n"), 3;
    ReceiverAsKestrin workspace(receiver);
    const auto bus = std::make_shared<vyra::VyraSuiteCommandBus>(
        folder, vyra::VyraSuiteServices{workspace, *centre, host::SystemClock::shared()});
    if (!bus->send(VyraSuiteCommandKind::kestrinToggleHUD, VyraSuiteApp::drevon, VyraSuiteApp::kestrin, std::nullopt,
                   std::nullopt, std::nullopt, false, false)) {
        return std::fprintf(stderr, "sender: send failed\n"), 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return std::fprintf(stderr, "usage: suite-command-peer <folder>\n"), 2;
    const std::filesystem::path folder = argv[1];
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return 2;
    // Forked before either side starts a thread.
    const pid_t receiver = ::fork();
    if (receiver < 0) return 2;
    if (receiver == 0) {
        ::close(pipeEnds[0]);
        ::_exit(receive(folder, pipeEnds[1]));
    }
    ::close(pipeEnds[1]);
    const int sent = send(folder, receiver, pipeEnds[0]);
    int status = 0;
    ::waitpid(receiver, &status, 0);
    const bool received = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (sent == 0 && received && !std::filesystem::exists(folder / "Commands" / "kestrin-cmd.json")) {
        std::printf("delivered once on the main thread\n");
        return 0;
    }
    return 1;
}
