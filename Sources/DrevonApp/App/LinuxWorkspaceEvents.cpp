#include "DrevonApp/App/LinuxWorkspaceEvents.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <QSocketNotifier>

#include "DrevonApp/App/MountTableChange.hpp"
#include "HostPlatform/Arbitration/MountedDrives.hpp"

namespace drevon::app {

namespace {

constexpr std::size_t mountTableLimit = 16 << 20;

}  // namespace

LinuxWorkspaceEvents::LinuxWorkspaceEvents(QDBusConnection systemBus, QObject* parent, MountFilter counts)
    : QObject(parent),
      counts_(counts ? std::move(counts)
                     : MountFilter([](const host::MountEntry& mount) { return host::mountRestsOnDrive({}, mount); })),
      mountInfo_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {
    if (mountInfo_.get() >= 0) {
        mounts_ = readMountTable();
        // The kernel reports a changed table as an exceptional condition on the open file.
        mountNotifier_ = std::make_unique<QSocketNotifier>(mountInfo_.get(), QSocketNotifier::Exception);
        connect(mountNotifier_.get(), &QSocketNotifier::activated, this, [this] { mountTableChanged(); });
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

void LinuxWorkspaceEvents::mountTableChanged() {
    auto now = readMountTable();
    const auto change = compareMountTables(mounts_, now, counts_);
    mounts_ = std::move(now);
    if (change.mounted) notify(WorkspaceEvent::didMount);
    if (change.unmounted) notify(WorkspaceEvent::didUnmount);
}

// Read through the watched descriptor: reading it to the end is what re-arms the kernel's change report.
std::vector<host::MountEntry> LinuxWorkspaceEvents::readMountTable() const {
    std::string text;
    if (::lseek(mountInfo_.get(), 0, SEEK_SET) != 0) return mounts_;
    char buffer[16384];
    for (;;) {
        const auto got = ::read(mountInfo_.get(), buffer, sizeof buffer);
        if (got < 0) return mounts_;  // keep the last table: no made-up change
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > mountTableLimit) return mounts_;
    }
    return host::parseMountInfo(text);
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
