// Showing a file in the desktop's file manager never holds up the caller's thread, whatever the file manager or
// the opener does, and its answer says what became of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <optional>

#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "Support/WaitFor.hpp"
#include "UISupport/DesktopOpenerStandIn.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraFileManagerReveal.hpp"
#include "VyraKit/Design/VyraVersionLogsState.hpp"

namespace {

using namespace std::chrono_literals;
using Outcome = vyra::VyraLinkOutcome;

// No file manager answers on this bus: ShowItems fails at once and the folder goes to the opener.
struct RevealFixture : ::testing::Test {
    void SetUp() override { testsupport::qtApplication(); }

    // Runs the event loop until `done`; the bound only keeps a broken reveal from hanging the test.
    static void turnUntil(const std::function<bool()>& done) {
        testsupport::waitFor(
            [&] {
                QCoreApplication::processEvents();
                return done();
            },
            std::chrono::seconds(20));
    }

    testsupport::TempDir folder{"reveal"};
    testsupport::ScopedEnv noBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder / "no-bus").string()};
};

// The opener waits until the test lets it go and then finds no way to open the folder, as xdg-open does without a
// file manager: the caller's thread turns while it waits (its timer fires, the opener is seen running), and the
// answer comes only once the opener has ended, saying that nothing showed the file.
TEST_F(RevealFixture, AnOpenerThatWaitsNeverHoldsUpTheCallerAndItsFailureIsAnswered) {
    testsupport::DesktopOpenerStandIn desktop;
    const auto asked = folder / "asked";
    const auto release = folder / "release";
    // At most 20 s: a reveal that waits for it on the caller's thread fails the test instead of hanging it.
    testsupport::writeFile(desktop.programs() / "xdg-open",
                           "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + asked.string() + "'\nfor i in $(seq 400); do [ -e '" +
                               release.string() + "' ] && exit 3; sleep 0.05; done\nexit 3\n");
    const auto file = folder / "saved report.json";
    testsupport::writeFile(file, "{}");
    std::optional<Outcome> answer;
    vyra::VyraFileManagerReveal::selectFile(file, [&](Outcome outcome) { answer = outcome; });
    EXPECT_FALSE(answer) << "answered before the opener ran";
    turnUntil([&] { return std::filesystem::exists(asked) || answer.has_value(); });
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    turnUntil([&] { return ticked || answer.has_value(); });
    EXPECT_TRUE(ticked) << "the caller's thread stood still while the opener ran";
    EXPECT_FALSE(answer) << "answered before the opener ended";
    EXPECT_EQ(QUrl(QString::fromStdString(testsupport::readFile(asked)).trimmed()),
              QUrl::fromLocalFile(QString::fromStdString(folder.path().string())));

    testsupport::writeFile(release, "");
    turnUntil([&] { return answer.has_value(); });
    EXPECT_EQ(answer, Outcome::noApplication);
    EXPECT_EQ(vyra::VyraFileManagerReveal::failureText(Outcome::noApplication, folder.path(), vyra::VyraLanguage::en),
              "No file manager on this desktop showed " + folder.path().string() + ".");
}

// A file manager on the bus shows the file selected, its address escaped so a comma cannot split the list; the
// opener is not asked.
TEST_F(RevealFixture, AFileManagerOnTheBusShowsTheFileItself) {
    testsupport::DesktopOpenerStandIn desktop;
    const auto asked = folder / "asked";
    testsupport::writeFile(desktop.programs() / "dbus-send", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                                                 asked.string() + "'\nexit 0\n");
    ::chmod((desktop.programs() / "dbus-send").c_str(), 0755);
    const auto file = folder / "saved, report.json";
    std::optional<Outcome> answer;
    vyra::VyraFileManagerReveal::selectFile(file, [&](Outcome outcome) { answer = outcome; });
    turnUntil([&] { return answer.has_value(); });
    EXPECT_EQ(answer, Outcome::opened);
    const auto arguments = testsupport::readFile(asked);
    EXPECT_NE(arguments.find("org.freedesktop.FileManager1.ShowItems"), std::string::npos) << arguments;
    EXPECT_NE(arguments.find("array:string:file://" + folder.path().string() + "/saved%2C%20report.json"),
              std::string::npos)
        << arguments;
    EXPECT_TRUE(desktop.opened(0).empty());
}

// A file manager on the bus that takes the call and never answers it (a hung one, or one the bus is still
// starting): it is given up after its patience and the folder goes to the opener, long before the bus client's own
// 25 s.
class SilentFileManager final : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.member() == "ShowItems") asked = true;
        return true;  // taken, and never answered
    }
    QString introspect(const QString&) const override { return {}; }

    std::atomic<bool> asked = false;
};

TEST_F(RevealFixture, AFileManagerThatNeverAnswersIsGivenUpAndTheFolderOpened) {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0 || ::access("/usr/bin/dbus-send", X_OK) != 0) {
        GTEST_SKIP() << "no session bus programs here";
    }
    testsupport::DesktopOpenerStandIn desktop;
    const auto address = "unix:path=" + (folder / "bus").string();
    QProcess bus;
    bus.start("/usr/bin/dbus-daemon", {"--session", "--nofork", "--nopidfile",
                                       QString::fromStdString("--address=" + address)});
    ASSERT_TRUE(testsupport::waitFor([&] { return std::filesystem::exists(folder / "bus"); }, 10s));
    testsupport::ScopedEnv onBus("DBUS_SESSION_BUS_ADDRESS", address);
    auto connection = QDBusConnection::connectToBus(QString::fromStdString(address), "silent-file-manager");
    SilentFileManager fileManager;
    ASSERT_TRUE(connection.registerVirtualObject("/org/freedesktop/FileManager1", &fileManager));
    ASSERT_TRUE(connection.registerService("org.freedesktop.FileManager1"));

    const auto file = folder / "saved report.json";
    testsupport::writeFile(file, "{}");
    std::optional<Outcome> answer;
    vyra::VyraFileManagerReveal::selectFile(file, [&](Outcome outcome) { answer = outcome; }, 1s);
    turnUntil([&] { return answer.has_value(); });
    EXPECT_TRUE(fileManager.asked) << "the file manager was never asked";
    EXPECT_EQ(answer, Outcome::opened);
    EXPECT_EQ(desktop.opened(1), std::vector{QUrl::fromLocalFile(QString::fromStdString(folder.path().string()))});

    connection.unregisterObject("/org/freedesktop/FileManager1");
    QDBusConnection::disconnectFromBus("silent-file-manager");
    bus.terminate();
    bus.waitForFinished(5000);
}

// The version sheet's "Folder": the log folder is made, and what the opener could not do is announced.
TEST_F(RevealFixture, TheLogsFolderIsMadeAndItsFailedShowingIsAnnounced) {
    testsupport::DesktopOpenerStandIn desktop(4);
    auto logger = std::make_shared<vyra::VyraAppLogger>("Drevon", folder / "logs", 1 << 20, 5,
                                                        [] { return vyra::VyraAppVersion{"1.0.0", "100"}; });
    vyra::VyraVersionLogsState state("Drevon", logger, {}, [](const std::string&) {
        return std::vector<vyra::VyraReleaseLogRecord>{};
    });
    std::optional<std::pair<Outcome, std::filesystem::path>> failure;
    QObject::connect(&state, &vyra::VyraVersionLogsState::revealFailed,
                     [&](Outcome outcome, const std::filesystem::path& shown) { failure.emplace(outcome, shown); });
    state.revealFolder();
    EXPECT_TRUE(std::filesystem::is_directory(folder / "logs"));
    turnUntil([&] { return failure.has_value(); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->first, Outcome::applicationFailed);
    EXPECT_EQ(failure->second, folder / "logs");
}

}  // namespace
