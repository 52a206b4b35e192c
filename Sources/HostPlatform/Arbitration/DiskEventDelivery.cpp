#include "HostPlatform/Arbitration/DiskEventDelivery.hpp"

namespace host {

namespace {

void deliver(std::stop_token stop, DiskEventSource& source, const DiskArbitration::Callback& appeared,
             const DiskArbitration::Callback& disappeared) {
    for (const auto& name : source.presentWholeDisks()) {
        if (stop.stop_requested()) return;
        if (appeared) appeared(name);
    }
    while (!stop.stop_requested()) {
        const auto event = source.nextEvent(stop);
        if (!event || stop.stop_requested()) return;
        const auto& callback = event->appeared ? appeared : disappeared;
        if (callback) callback(event->bsdName);
    }
}

}  // namespace

void DiskEventDelivery::start(std::unique_ptr<DiskEventSource> source, DiskArbitration::Callback appeared,
                              DiskArbitration::Callback disappeared) {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;
    thread_ = std::jthread([source = std::move(source), appeared = std::move(appeared),
                            disappeared = std::move(disappeared)](std::stop_token stop) {
        deliver(stop, *source, appeared, disappeared);
    });
}

void DiskEventDelivery::stop() {
    std::jthread finished;
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        thread_.request_stop();
        if (thread_.get_id() == std::this_thread::get_id()) {
            // Called from a callback: the thread owns everything it reads and ends once the
            // callback returns.
            thread_.detach();
            return;
        }
        finished = std::move(thread_);
    }
    finished.join();  // outside the lock, so a callback that asks the session for something can finish
}

}  // namespace host
