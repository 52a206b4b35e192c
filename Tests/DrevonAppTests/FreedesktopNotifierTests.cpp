// The notifier against a notification service of our own on a private session bus.
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "DrevonApp/App/FreedesktopNotifier.hpp"
#include "Support/StartedProgram.hpp"
#include "UISupport/QtTestApplication.hpp"

namespace drevon::app {
namespace {

// Answers on the bus as a desktop's notification service would and keeps what it was sent. The
// capabilities given to it decide whether the notifier should escape its text.
class FakeNotificationService final : public QDBusVirtualObject {
public:
    explicit FakeNotificationService(QStringList capabilities) : capabilities_(std::move(capabilities)) {}

    QString introspect(const QString&) const override { return {}; }

    // Returning true tells Qt the call has been answered; false leaves Qt to reply with an error
    // for an unknown method.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QStringLiteral("GetCapabilities")) {
            connection.send(message.createReply(QVariant(capabilities_)));
            return true;
        }
        if (message.member() == QStringLiteral("Notify")) {
            notified.push_back(message);
            // The size is taken after the push, so the first notification gets id 1 and never 0,
            // which the protocol does not allow. The cast makes the reply the unsigned 32-bit type
            // that callers expect.
            connection.send(message.createReply(QVariant::fromValue(quint32(notified.size()))));
            return true;
        }
        return false;
    }

    // Whole messages are kept, so that tests can check the type signature as well as the
    // arguments.
    std::vector<QDBusMessage> notified;

private:
    QStringList capabilities_;
};

// One private bus for the whole program: the session bus connection is made once per process.
class FreedesktopNotifierTests : public ::testing::Test {
protected:
    // The order matters: Qt's application object exists before any bus connection, and the address
    // is in the environment before anything in this process opens the session bus, since that
    // connection is not made again.
    static void SetUpTestSuite() {
        testsupport::qtApplication();
        // Without forking, the daemon stays the process that was started, so the signal and wait
        // at the end reach it. It prints its address on descriptor 1, its standard output.
        bus = new testsupport::StartedProgram("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        const auto address = bus->readLine(std::chrono::seconds(10));
        // serviceSide stays null here, and SetUp then fails every test with "no private bus".
        if (!address) return;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
        // A connection under its own name, apart from the process's shared session bus connection.
        serviceSide = new QDBusConnection(
            QDBusConnection::connectToBus(QString::fromStdString(*address), QStringLiteral("notification-service")));
    }

    static void TearDownTestSuite() {
        // Deleting the object drops only this handle; the named connection is closed by the next
        // call, while the daemon still runs.
        delete serviceSide;
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
        bus->signal(SIGTERM);
        bus->wait();
        delete bus;
    }

    void SetUp() override { ASSERT_TRUE(serviceSide && serviceSide->isConnected()) << "no private bus"; }

    void TearDown() override {
        // The path and name are the same in each test, so they are freed for the next one to
        // register.
        serviceSide->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        serviceSide->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }

    // A failed assertion leaves only this helper, not the test that called it.
    static void serve(FakeNotificationService& service) {
        ASSERT_TRUE(serviceSide->registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(serviceSide->registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
    }

    // Gives up after five seconds without reporting it, so callers assert the condition again.
    // Events have to be processed while waiting, because the fake service answers on this same
    // thread.
    static void waitFor(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }

    static inline testsupport::StartedProgram* bus = nullptr;
    static inline QDBusConnection* serviceSide = nullptr;
};

TEST_F(FreedesktopNotifierTests, AnAlertReachesTheServiceWithItsTextsEscapedWhereItReadsMarkup) {
    FakeNotificationService service({QStringLiteral("body"), QStringLiteral("body-markup")});
    serve(service);
    FreedesktopNotifier notifier;
    notifier.requestAuthorization();
    notifier.deliver("crit-disk4-", "Drevon: Critical Disk Warning!", "<b>AT&T</b> reported critical alerts.");
    waitFor([&] { return !service.notified.empty(); });
    ASSERT_EQ(service.notified.size(), 1u);
    const auto arguments = service.notified.front().arguments();
    // The eight arguments match the signature checked below, where "as" and "a{sv}" are one
    // argument each; index 3 is the summary and index 4 the body.
    ASSERT_EQ(arguments.size(), 8);
    EXPECT_EQ(arguments[0].toString(), "Drevon");
    EXPECT_EQ(arguments[3].toString(), "Drevon: Critical Disk Warning!");
    // The ampersand has to be escaped before the angle brackets: the other way round, "<" would
    // become "&lt;" and then "&amp;lt;".
    EXPECT_EQ(arguments[4].toString(), "&lt;b&gt;AT&amp;T&lt;/b&gt; reported critical alerts.");
    EXPECT_EQ(service.notified.front().signature(), "susssasa{sv}i");
}

TEST_F(FreedesktopNotifierTests, AServiceWithoutMarkupGetsThePlainText) {
    FakeNotificationService service({QStringLiteral("body")});
    serve(service);
    FreedesktopNotifier notifier;
    notifier.deliver("deg-disk4-1-0-0", "Title", "A & B");
    notifier.deliver("deg-disk5-1-0-0", "Title", "C < D");
    // Waits for both alerts, which have different ids and must arrive as two notifications in the
    // order they were delivered.
    waitFor([&] { return service.notified.size() == 2; });
    ASSERT_EQ(service.notified.size(), 2u);
    EXPECT_EQ(service.notified[0].arguments()[4].toString(), "A & B");
    EXPECT_EQ(service.notified[1].arguments()[4].toString(), "C < D");
}

}  // namespace
}  // namespace drevon::app
