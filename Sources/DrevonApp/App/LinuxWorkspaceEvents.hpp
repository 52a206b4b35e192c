#pragma once
// Workspace events on Linux: mounts and unmounts from changes of this process's mount table (the kernel wakes a
// poll on /proc/self/mountinfo when it changes), wake from logind's PrepareForSleep(false) on the system bus.
// Without a readable mount table, or without a system bus, those events simply never come.

#include <map>
#include <memory>
#include <vector>

#include <QDBusConnection>
#include <QObject>

#include "DrevonApp/App/MountTableChange.hpp"
#include "DrevonApp/App/WorkspaceEvents.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/Linux/MountInfo.hpp"

class QSocketNotifier;

namespace drevon::app {

class LinuxWorkspaceEvents final : public QObject, public WorkspaceEvents {
    Q_OBJECT

public:
    // Lives on the main thread; `systemBus` is where logind speaks (a private bus in tests). `counts`: the mounts
    // whose coming and going is told (by default those of drives, see MountedDrives.hpp).
    explicit LinuxWorkspaceEvents(QDBusConnection systemBus = QDBusConnection::systemBus(),
                                  QObject* parent = nullptr, MountFilter counts = {});
    ~LinuxWorkspaceEvents() override;

    Token addObserver(WorkspaceEvent event, Observer observer) override;
    void removeObserver(Token token) override;

private slots:
    void prepareForSleep(bool goingToSleep);

private:
    void mountTableChanged();
    std::vector<host::MountEntry> readMountTable() const;
    MountFilter counts_;
    void notify(WorkspaceEvent event);

    host::FileDescriptor mountInfo_;
    std::unique_ptr<QSocketNotifier> mountNotifier_;
    std::vector<host::MountEntry> mounts_;
    std::map<Token, std::pair<WorkspaceEvent, Observer>> observers_;
    Token lastToken_ = 0;
};

}  // namespace drevon::app
