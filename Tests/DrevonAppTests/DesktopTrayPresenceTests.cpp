// The desktop's tray as the program sees it, against a StatusNotifier watcher of our own on a private bus: a panel
// that starts after the program, registers its host later, leaves and comes back.
#include <atomic>
#include <csignal>
#include <functional>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include "DrevonApp/App/DesktopTrayPresence.hpp"
#include "Support/StartedProgram.hpp"
#include "UISupport/QtTestApplication.hpp"

namespace drevon::app {
namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// Answers whether a host is registered, as a panel's watcher does, and counts the questions. It answers on a thread
// of its own, as a panel in another process would, so the program's blocking question at start gets its answer.
class FakeWatcher final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("Get") ||
            message.arguments().value(1) != QStringLiteral("IsStatusNotifierHostRegistered")) {
            return false;
        }
        ++questions;
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(hostRegistered.load()))));
        return true;
    }

    std::atomic<bool> hostRegistered = false;
    std::atomic<int> questions = 0;
};

void waitFor(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

TEST(DesktopTrayPresence, FollowsTheStatusNotifierWatcherAndItsHost) {
    testsupport::qtApplication();
    testsupport::StartedProgram daemon("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    const auto address = daemon.readLine(std::chrono::seconds(10));
    ASSERT_TRUE(address) << "no private bus";
    {
        auto program = QDBusConnection::connectToBus(QString::fromStdString(*address), QStringLiteral("tray-program"));
        auto panel = QDBusConnection::connectToBus(QString::fromStdString(*address), QStringLiteral("tray-panel"));
        ASSERT_TRUE(program.isConnected() && panel.isConnected());

        DesktopTrayPresence presence(program);
        EXPECT_FALSE(presence.isAvailable());
        std::vector<bool> changes;
        QObject::connect(&presence, &TrayPresence::availabilityChanged, [&](bool available) {
            changes.push_back(available);
        });

        // The panel's watcher comes up before its host: no tray yet.
        QThread panelThread;
        FakeWatcher watcher;
        watcher.moveToThread(&panelThread);
        panelThread.start();
        struct StopsAtScopeEnd {
            QThread& thread;
            ~StopsAtScopeEnd() {
                thread.quit();
                thread.wait();
            }
        } stops{panelThread};
        ASSERT_TRUE(panel.registerVirtualObject(watcherPath, &watcher));
        ASSERT_TRUE(panel.registerService(watcherService));
        waitFor([&] { return watcher.questions == 1; });
        ASSERT_EQ(watcher.questions, 1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(changes.empty());

        watcher.hostRegistered = true;
        panel.send(
            QDBusMessage::createSignal(watcherPath, watcherService, QStringLiteral("StatusNotifierHostRegistered")));
        waitFor([&] { return changes.size() == 1; });
        EXPECT_EQ(changes, std::vector<bool>{true});
        EXPECT_TRUE(presence.isAvailable());
        // A program started now finds the tray at once.
        EXPECT_TRUE(DesktopTrayPresence(program).isAvailable());

        ASSERT_TRUE(panel.unregisterService(watcherService));
        waitFor([&] { return changes.size() == 2; });
        EXPECT_EQ(changes, (std::vector<bool>{true, false}));

        ASSERT_TRUE(panel.registerService(watcherService));
        waitFor([&] { return changes.size() == 3; });
        EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
        panel.unregisterObject(watcherPath);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-program"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-panel"));
    daemon.signal(SIGTERM);
    daemon.wait();
}

}  // namespace
}  // namespace drevon::app
