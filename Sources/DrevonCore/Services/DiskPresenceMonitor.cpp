#include "DrevonCore/Services/DiskPresenceMonitor.hpp"

#include <chrono>
#include <initializer_list>
#include <string_view>

#include "HostPlatform/UnicodeText.hpp"

namespace drevon {

namespace {

namespace key = host::DiskDescriptionKey;

// True when the text under `key` contains one of `needles`, ignoring case.
bool textContains(const host::DiskDescription& description, const char* key,
                  std::initializer_list<std::string_view> needles) {
    const auto found = description.find(key);
    if (found == description.end() || found->second.text() == nullptr) return false;
    const auto text = host::lowercased(*found->second.text());
    for (const auto needle : needles) {
        if (text.find(host::lowercased(needle)) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

DiskPresenceMonitor::DiskPresenceMonitor(double initialBurstSuppressionSeconds, EventHandler onEvent,
                                         host::Clock& clock, SessionFactory createSession)
    : onEvent_(std::move(onEvent)),
      initialBurstSuppressionSeconds_(initialBurstSuppressionSeconds >= 0 ? initialBurstSuppressionSeconds : 0),
      clock_(clock),
      createSession_(std::move(createSession)) {}

DiskPresenceMonitor::~DiskPresenceMonitor() { stop(); }

void DiskPresenceMonitor::start() {
    const std::lock_guard guard(lock_);
    if (isRunning_) return;
    std::shared_ptr<host::DiskArbitration> session = createSession_ ? createSession_() : nullptr;
    if (!session) return;
    session_ = session;
    startedAt_ = clock_.now();
    isRunning_ = true;
    // The session reports whole disks only, on its own thread; a callback waits for this lock until start is done.
    session->schedule([this](const std::string& name) { handleCallback(name, true); },
                      [this](const std::string& name) { handleCallback(name, false); });
}

void DiskPresenceMonitor::stop() {
    std::shared_ptr<host::DiskArbitration> session;
    {
        const std::lock_guard guard(lock_);
        if (!isRunning_ || !session_) return;
        isRunning_ = false;
        session = std::move(session_);
    }
    // Outside the lock, so a callback waiting for it can finish (and find the monitor stopped) while the
    // session waits for its thread.
    session->unschedule();
}

bool DiskPresenceMonitor::isRunning() const {
    const std::lock_guard guard(lock_);
    return isRunning_;
}

bool DiskPresenceMonitor::isVirtualOrSyntheticDisk(const host::DiskDescription& description) {
    if (textContains(description, key::deviceProtocol, {"Virtual"})) return true;
    if (textContains(description, key::deviceModel, {"Disk Image"})) return true;
    if (textContains(description, key::mediaName, {"Apple APFS Media", "Disk Image"})) return true;
    const auto network = description.find(key::volumeNetwork);
    return network != description.end() && network->second == host::PropValue(true);
}

void DiskPresenceMonitor::handleCallback(const std::string& bsdName, bool appeared) {
    std::shared_ptr<host::DiskArbitration> session;
    double elapsedSeconds = 0;
    {
        const std::lock_guard guard(lock_);
        // Also drops what was already on its way when stop() ran.
        if (!isRunning_) return;
        session = session_;
        elapsedSeconds = std::chrono::duration<double>(clock_.now() - startedAt_).count();
    }
    if (!bsdName.starts_with("disk") || !onEvent_) return;
    if (!appeared) {
        onEvent_(Event::disappeared(bsdName));
        return;
    }
    if (elapsedSeconds < initialBurstSuppressionSeconds_) return;
    // A disk that can no longer be described left again before it was looked at (an image attached and detached
    // at once): there is nothing to refresh for, and its removal is reported on its own.
    const auto description = session->copyDescription(bsdName);
    if (!description || isVirtualOrSyntheticDisk(*description)) return;
    onEvent_(Event::appeared(bsdName));
}

}  // namespace drevon
