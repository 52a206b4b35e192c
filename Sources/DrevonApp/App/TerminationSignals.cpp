/*
 * Carries signals out of handler context and into the event loop through a pipe. The handler
 * writes one byte per signal, the notifier wakes the loop, and deliver() passes each byte to the
 * callback.
 */
#include "DrevonApp/App/TerminationSignals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

#include <QSocketNotifier>

namespace drevon::app {

namespace {

// A signal handler gets no context pointer, so it finds the write end here; -1 while no instance
// exists.
std::atomic<int> signalPipe{-1};

extern "C" void writeSignalNumber(int number) {
    // write() may change errno, which the interrupted code might be about to read.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a signal for the loop: dropping this one loses nothing.
    [[maybe_unused]] const auto written = ::write(signalPipe.load(), &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    int ends[2];
    // Non-blocking matters at both ends: the handler cannot stall on a full pipe, and deliver()
    // stops at an empty one.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the termination signals");
    readEnd_ = host::FileDescriptor(ends[0]);
    writeEnd_ = host::FileDescriptor(ends[1]);
    signalPipe.store(writeEnd_.get());
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { deliver(); });

    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm_);
    ::sigaction(SIGINT, &action, &previousInt_);
}

TerminationSignals::~TerminationSignals() {
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGINT, &previousInt_, nullptr);
    signalPipe.store(-1);
}

void TerminationSignals::deliver() {
    unsigned char byte = 0;
    while (::read(readEnd_.get(), &byte, 1) == 1) onSignal_(byte);
}

}  // namespace drevon::app
