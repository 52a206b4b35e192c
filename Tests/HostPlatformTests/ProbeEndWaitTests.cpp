// Waiting for a probing process of another user's to end: the wait holds the process by a descriptor and sleeps
// until the kernel says it ended.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "HostPlatform/Linux/ProbeEndWait.hpp"
#include "Support/ProbeWaiters.hpp"

namespace {

using namespace std::chrono_literals;

// Whether the thread `tid` of this process sleeps in poll(2) or ppoll(2) now.
bool sleepsInPoll(pid_t tid) {
    std::ifstream syscall("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string number;
    syscall >> number;
    return number == "7" || number == "271";
}

// A child process that ends when the test closes its end of a pipe.
struct GatedChild {
    GatedChild() {
        int gate[2];
        if (::pipe2(gate, O_CLOEXEC) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char byte = 0;
            while (::read(gate[0], &byte, 1) < 0) {
            }
            ::_exit(0);
        }
        ::close(gate[0]);
        open = gate[1];
    }
    void end() {
        if (open >= 0) ::close(open);
        open = -1;
    }
    ~GatedChild() {
        end();
        if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
    pid_t pid = -1;
    int open = -1;
};

// The wait sleeps on the process's descriptor while the process runs and does not return before it ends; it returns
// once the process ends, told by the kernel (a wait that slept between looks would not be seen in poll holding the
// process). A number that is no longer the process meant is not waited on at all.
TEST(ProbeEndWait, AWaitForAnotherProcessEndsWithItsEndAndNotBefore) {
    GatedChild child;
    ASSERT_GT(child.pid, 0);
    const host::LinuxRoot machine;
    // The bound only keeps a wait that never returns from hanging the test.
    const auto far = std::chrono::steady_clock::now() + 10min;
    EXPECT_TRUE(host::processEndedBy(machine, child.pid, [] { return false; },
                                     std::chrono::steady_clock::now() + 1s))
        << "a number handed on was waited on";

    std::atomic<pid_t> waiter{0};
    std::atomic<bool> returned{false}, ended{false};
    std::thread waiting([&] {
        waiter = ::gettid();
        ended = host::processEndedBy(machine, child.pid, [] { return true; }, far);
        returned = true;
    });
    // The event: the waiting thread sleeps in poll holding the child (a hang guard only bounds the look).
    bool seen = false;
    for (const auto guard = std::chrono::steady_clock::now() + 1min;
         !seen && !returned && std::chrono::steady_clock::now() < guard;) {
        seen = waiter != 0 && sleepsInPoll(waiter) && testsupport::processesHeldBy(::getpid()).contains(child.pid);
        if (!seen) std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(seen) << "the wait was never seen holding the process";
    EXPECT_FALSE(returned) << "the wait returned while the process ran";
    child.end();
    waiting.join();
    EXPECT_TRUE(ended) << "the wait ran out instead of ending with the process";
}

}  // namespace
