#pragma once
// SIGTERM and SIGINT as events of the main thread: the handler only writes the signal's number into a pipe, and
// the event loop hands it on, so the program can stop its work and clean up before it ends. The signals' old
// handling is restored when the object goes.

#include <csignal>
#include <functional>
#include <memory>

#include "HostPlatform/FileDescriptor.hpp"

class QSocketNotifier;

namespace drevon::app {

class TerminationSignals {
public:
    // Called on the main thread with the signal's number. Only one instance may exist at a time.
    explicit TerminationSignals(std::function<void(int)> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void deliver();

    std::function<void(int)> onSignal_;
    host::FileDescriptor readEnd_;
    host::FileDescriptor writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
};

}  // namespace drevon::app
