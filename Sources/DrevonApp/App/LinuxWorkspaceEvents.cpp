#include "DrevonApp/App/LinuxWorkspaceEvents.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>

#include <QSocketNotifier>

#include "DrevonApp/App/MountTableChange.hpp"
#include "HostPlatform/Arbitration/MountedDrives.hpp"

namespace drevon::app {

namespace {

constexpr std::size_t mountTableLimit = 16 << 20;
// Long enough to take a burst of others' mounts in one read, short beside the refresh delays of 650 ms and more.
constexpr auto settlingTime = std::chrono::milliseconds(100);

}  // namespace

LinuxWorkspaceEvents::LinuxWorkspaceEvents(QDBusConnection systemBus, QObject* parent, MountFilter counts)
    : QObject(parent),
      counts_(counts ? std::move(counts)
                     : MountFilter([](const host::MountEntry& mount) { return host::mountRestsOnDrive({}, mount); })),
      mountInfo_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {
    if (mountInfo_.get() >= 0) {
        mountTable_ = readMountTable().value_or("");
        // The kernel reports a changed table as an exceptional condition on the open file (once per poll).
        mountNotifier_ = std::make_unique<QSocketNotifier>(mountInfo_.get(), QSocketNotifier::Exception);
        connect(mountNotifier_.get(), &QSocketNotifier::activated, this, [this] { mountTableWoke(); });
        settling_.setSingleShot(true);
        settling_.setInterval(settlingTime);
        connect(&settling_, &QTimer::timeout, this, [this] { settled(); });
    }
    if (systemBus.isConnected()) {
        systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                          QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                          SLOT(prepareForSleep(bool)));
    }
}

LinuxWorkspaceEvents::~LinuxWorkspaceEvents() = default;

WorkspaceEvents::Token LinuxWorkspaceEvents::addObserver(WorkspaceEvent event, Observer observer) {
    observers_.emplace(++lastToken_, std::pair{event, std::move(observer)});
    return lastToken_;
}

void LinuxWorkspaceEvents::removeObserver(Token token) { observers_.erase(token); }

void LinuxWorkspaceEvents::prepareForSleep(bool goingToSleep) {
    if (!goingToSleep) notify(WorkspaceEvent::didWake);
}

// The first change is read at once; those that follow within the settling time are read together at its end.
void LinuxWorkspaceEvents::mountTableWoke() {
    if (settling_.isActive()) {
        changedWhileSettling_ = true;
        return;
    }
    mountTableChanged();
    settling_.start();
}

void LinuxWorkspaceEvents::settled() {
    if (!std::exchange(changedWhileSettling_, false)) return;
    mountTableChanged();
    settling_.start();
}

void LinuxWorkspaceEvents::mountTableChanged() {
    auto now = readMountTable();
    if (!now) return;  // keep the last table: no made-up change
    const auto change = compareMountTableTexts(mountTable_, *now, counts_);
    mountTable_ = std::move(*now);
    // What went is told before what came: a mount that replaced another between two readings stands at the end.
    if (change.unmounted) notify(WorkspaceEvent::didUnmount);
    if (change.mounted) notify(WorkspaceEvent::didMount);
}

// Read through the watched descriptor; none when it cannot be read whole.
std::optional<std::string> LinuxWorkspaceEvents::readMountTable() const {
    std::string text;
    if (::lseek(mountInfo_.get(), 0, SEEK_SET) != 0) return std::nullopt;
    char buffer[16384];
    for (;;) {
        const auto got = ::read(mountInfo_.get(), buffer, sizeof buffer);
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > mountTableLimit) return std::nullopt;
    }
    return text;
}

void LinuxWorkspaceEvents::notify(WorkspaceEvent event) {
    // An observer may remove registrations: call a copy.
    std::vector<Observer> called;
    for (const auto& [token, registration] : observers_) {
        if (registration.first == event) called.push_back(registration.second);
    }
    for (const auto& observer : called) observer();
}

}  // namespace drevon::app
