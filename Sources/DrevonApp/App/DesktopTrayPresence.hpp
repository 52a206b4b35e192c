#pragma once
// The tray of this desktop: a StatusNotifier watcher on the session bus that has a host to show its items, or an
// XEmbed tray on the X server. The watcher is followed as it comes and goes, and its host as it registers; an
// XEmbed tray is looked for once, at start.
//
// Qt decides once per process whether its tray icons go to a StatusNotifier watcher, the first time a tray icon is
// made or the tray asked about; made before the watcher and its host are there, every later icon would look for an
// XEmbed tray only. So the program makes its tray icon only once this says a tray is available.

#include <QDBusConnection>

#include "DrevonApp/App/TrayPresence.hpp"

namespace drevon::app {

class DesktopTrayPresence final : public TrayPresence {
    Q_OBJECT

public:
    // Asks the bus at once, so the answer holds from the start; later changes arrive without blocking.
    explicit DesktopTrayPresence(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

private slots:
    void recheck();

private:
    QDBusConnection bus_;
    bool xembedTray_;
    // Bumped by every check, so only the answer of the latest one counts.
    quint64 checks_ = 0;
};

}  // namespace drevon::app
