#include "DrevonCLI/CommandInterruption.hpp"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "DrevonCLI/CommandOutput.hpp"

namespace drevon::cli::CommandInterruption {
namespace {

struct State {
    std::mutex lock;
    int cancellableRuns = 0;
    std::atomic<int> signal{0};
    vyra::VyraProcessCancellation token;
};

// Never destroyed: the signal watcher may still use it while the process exits.
State& state() {
    static auto* const shared = new State;
    return *shared;
}

void watch(sigset_t signals, std::promise<void> started) {
    started.set_value();
    for (;;) {
        int received = 0;
        if (::sigwait(&signals, &received) != 0) continue;
        auto& s = state();
        {
            std::lock_guard guard(s.lock);
            if (s.cancellableRuns == 0 || s.signal.load() != 0) {
                // A command that is already on its way out ends with its own status.
                exitAtOnceUnlessEnding(128 + received);
                continue;
            }
            s.signal.store(received);
        }
        s.token.cancel();
    }
}

}  // namespace

void install() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Every thread started later inherits the mask, so only the watcher ever receives the two signals;
    // the tools the commands start get a clean mask from the process runner.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // The command goes on once the watcher has started: a process the command forks (to act as another account)
    // then copies no lock the watcher's start held, which the child would wait on for ever.
    std::promise<void> started;
    auto watching = started.get_future();
    std::thread(watch, signals, std::move(started)).detach();
    watching.wait();
}

bool isInterrupted() { return state().signal.load() != 0; }

vyra::VyraProcessCancellation& cancellation() { return state().token; }

void beginCancellableRun() {
    auto& s = state();
    std::lock_guard guard(s.lock);
    ++s.cancellableRuns;
}

void endCancellableRun() {
    auto& s = state();
    int signal = 0;
    {
        std::lock_guard guard(s.lock);
        --s.cancellableRuns;
        if (s.cancellableRuns == 0) signal = s.signal.load();
    }
    if (signal != 0) exitWithStatus(128 + signal);
}

}  // namespace drevon::cli::CommandInterruption
