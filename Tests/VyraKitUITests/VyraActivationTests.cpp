/*
 * Exercises how a later start of the program reaches the one already running, and how reopening
 * and quitting behave. A start becomes primary on a Unix socket or hands its arguments to the
 * instance listening there, which emits them as activationRequested. The tests pump the Qt event
 * loop between sending and checking, since both ends share one thread. Socket tests each work in a
 * temporary folder of their own. Handlers that refer to a test's locals are removed before the
 * test returns when the object holding them lives on.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <cstring>
#include <functional>

#include "Support/TempDir.hpp"
#include "Support/UnprivilegedChild.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraAppActivationDelegate.hpp"
#include "VyraKit/Design/VyraApplicationTermination.hpp"
#include "VyraKit/Design/VyraResponderChain.hpp"
#include "VyraKit/Design/VyraSingleInstance.hpp"

namespace {

using vyra::VyraSingleInstance;

// Runs the event loop until `done` holds or `milliseconds` have passed.
void processEventsUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The condition never holds, so the whole time passes. That suits checks that something does not
// happen, where no event could end the wait early.
void processEventsFor(int milliseconds) {
    processEventsUntil([] { return false; }, milliseconds);
}

TEST(VyraActivationMessage, RoundTripsAndRefusesAnythingElse) {
    // The arguments include a non-ASCII letter and an empty string, so neither the text encoding
    // nor an empty last entry may get lost.
    const QStringList arguments{"drevon://scan?disk=disk4", "ü", ""};
    EXPECT_EQ(vyra::decodeActivationMessage(vyra::encodeActivationMessage(arguments)), arguments);
    const auto whole = vyra::encodeActivationMessage({"a"});
    // The first four bytes hold the body's length, highest byte first, here 3. The size is passed
    // explicitly because the zero bytes would otherwise end the literal.
    const QByteArray header("\0\0\0\x03", 4);
    // 0x00010001 is 65537 and exactly that many blanks follow, so header and body agree on the
    // length and the refusal cannot come from a mismatch.
    const QByteArray tooLong = QByteArray("\0\x01\0\x01", 4) + QByteArray(65537, ' ');
    for (const auto& bad : {whole.left(whole.size() - 1), whole + "x", header + "[1]", header + "{}x",
                            QByteArray("\0\0", 2), tooLong}) {
        // In order: a byte missing, a byte too many, a list holding a number instead of a string,
        // a body of the right length that is not JSON, a header cut short, and the oversized
        // message.
        EXPECT_FALSE(vyra::decodeActivationMessage(bad).has_value()) << bad.toStdString();
    }
}

TEST(VyraSingleInstance, ALaterStartHandsItsArgumentsToTheFirst) {
    testsupport::qtApplication();
    testsupport::TempDir folder("vyra-instance");
    const auto socket = folder / "studio.socket";
    VyraSingleInstance first(socket, nullptr);
    QStringList received;
    QObject::connect(&first, &VyraSingleInstance::activationRequested, [&](const QStringList& a) { received = a; });
    ASSERT_EQ(first.start({}), VyraSingleInstance::Role::primary);
    struct stat info {};
    ASSERT_EQ(::stat(socket.c_str(), &info), 0);
    // None of the group and other permission bits may be set, so only the owner can open the
    // socket.
    EXPECT_EQ(info.st_mode & 0077, 0u);

    VyraSingleInstance second(socket, nullptr);
    EXPECT_EQ(second.start({"drevon://health"}), VyraSingleInstance::Role::handedOver);
    // Returns as soon as the arguments arrive; the five seconds are only the limit for a slow
    // machine.
    processEventsUntil([&] { return !received.isEmpty(); }, 5000);
    EXPECT_EQ(received, QStringList{"drevon://health"});
}

TEST(VyraSingleInstance, ALeftoverSocketIsTakenOver) {
    testsupport::qtApplication();
    testsupport::TempDir folder("vyra-instance");
    const auto socket = folder / "studio.socket";
    {
        VyraSingleInstance ended(socket, nullptr);
        ASSERT_EQ(ended.start({}), VyraSingleInstance::Role::primary);
    }
    // A socket file nobody listens on, as a killed instance leaves it.
    const int leftover = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds. As the address started zeroed, the path
    // stays terminated even when it is cut.
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    ::unlink(socket.c_str());
    // Binding creates the socket file and fails if the path exists, hence the unlink before it.
    // Closing the descriptor leaves the file behind.
    ASSERT_EQ(::bind(leftover, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(leftover);
    VyraSingleInstance next(socket, nullptr);
    EXPECT_EQ(next.start({}), VyraSingleInstance::Role::primary);
}

TEST(VyraSingleInstance, AnotherUserCannotHandOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    testsupport::qtApplication();
    testsupport::TempDir folder("vyra-instance");
    const auto socket = folder / "studio.socket";
    VyraSingleInstance first(socket, nullptr);
    bool activated = false;
    QObject::connect(&first, &VyraSingleInstance::activationRequested, [&] { activated = true; });
    ASSERT_EQ(first.start({}), VyraSingleInstance::Role::primary);
    // Open the way to the socket, so only the peer check stands between.
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(socket.c_str(), 0777);
    const auto message = vyra::encodeActivationMessage({"drevon://audit"});
    // The child yields 2 if it cannot connect and 3 if the write falls short. Expecting 0 proves
    // the message was really sent, so the silence checked afterwards means a refusal and not a
    // failed connection.
    const int child = testsupport::runUnprivileged([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return 2;
        const bool written = ::write(fd, message.constData(), message.size()) == message.size();
        ::close(fd);
        return written ? 0 : 3;
    });
    EXPECT_EQ(child, 0);
    processEventsFor(200);
    EXPECT_FALSE(activated);
}

TEST(VyraAppActivationDelegate, ReopenAnnouncesOnlyWithoutVisibleWindows) {
    testsupport::qtApplication();
    vyra::VyraAppActivationDelegate delegate;
    int announced = 0;
    auto connection = QObject::connect(&vyra::VyraAppActivationDelegate::notifications(),
                                       &vyra::VyraAppActivationDelegate::reopenStudioWindow, [&] { ++announced; });
    QMainWindow window;
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
    EXPECT_EQ(announced, 1);
    // The announcement alone leaves a window that was never shown hidden.
    EXPECT_FALSE(window.isVisible());

    window.showMinimized();
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    EXPECT_EQ(announced, 1);
    EXPECT_FALSE(window.isMinimized());
    // The sender is reached through a static function and outlives this test, while the handler
    // counts in a local variable.
    QObject::disconnect(connection);
}

TEST(VyraAppActivationDelegate, PanelsAndDialogsAreNeverBroughtForward) {
    testsupport::qtApplication();
    // A tool window is a top-level widget too, so a search that took the first one it found would
    // show it.
    QWidget panel(nullptr, Qt::Tool);
    vyra::VyraAppActivationDelegate::bringStudioWindowToFront();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(vyra::launchLogMessage("Drevon", "1.0.0", "100", "Debian GNU/Linux 12 (bookworm) (x86_64)"),
              "Drevon v1.0.0 (100) launched (Debian GNU/Linux 12 (bookworm) (x86_64))");
}

}  // namespace

namespace {

// The menu's Quit ends the event loop only when the application agrees.
TEST(VyraApplicationTermination, TheApplicationIsAskedBeforeTheLoopEnds) {
    testsupport::qtApplication();
    int asked = 0;
    bool agree = false;
    vyra::VyraApplicationTermination::setShouldTerminate([&] {
        ++asked;
        return agree;
    });
    const auto runLoop = [] {
        // A zero timer fires only once the loop runs, so the quit request meets a running loop.
        QTimer::singleShot(0, [] { vyra::VyraResponderChain::send("terminate:"); });
        // Still running after a second: the quit was refused. The timer ends with this run, so a loop that
        // ended at once leaves no exit behind for a later test's loop.
        QObject thisRun;
        QTimer::singleShot(1000, &thisRun, [] { QApplication::exit(7); });
        return QApplication::exec();
    };
    // Exit code 7 comes only from the timer, so it means the quit was refused; 0 below means the
    // quit itself ended the loop.
    EXPECT_EQ(runLoop(), 7);
    agree = true;
    EXPECT_EQ(runLoop(), 0);
    EXPECT_EQ(asked, 2);
    // The handler refers to this test's locals, so it is cleared before they go out of scope.
    vyra::VyraApplicationTermination::setShouldTerminate({});
}

}  // namespace
