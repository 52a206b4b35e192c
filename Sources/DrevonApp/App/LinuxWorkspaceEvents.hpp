#pragma once
// Workspace events on Linux: mounts and unmounts from changes of this process's mount table (the kernel wakes a
// poll on /proc/self/mountinfo when it changes), wake from logind's PrepareForSleep(false) on the system bus.
// Without a readable mount table, or without a system bus, those events simply never come.
//
// Other programs mount and unmount all day: the table is read at the first change and then at most once per
// settling time while changes go on, and only its lines that changed are looked at.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

#include "DrevonApp/App/MountTableChange.hpp"
#include "DrevonApp/App/WorkspaceEvents.hpp"
#include "HostPlatform/FileDescriptor.hpp"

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
    void mountTableWoke();
    void settled();
    void mountTableChanged();
    std::optional<std::string> readMountTable() const;
    void notify(WorkspaceEvent event);

    MountFilter counts_;
    host::FileDescriptor mountInfo_;
    std::unique_ptr<QSocketNotifier> mountNotifier_;
    QTimer settling_;
    bool changedWhileSettling_ = false;
    std::string mountTable_;  // as last read
    std::map<Token, std::pair<WorkspaceEvent, Observer>> observers_;
    Token lastToken_ = 0;
};

}  // namespace drevon::app
