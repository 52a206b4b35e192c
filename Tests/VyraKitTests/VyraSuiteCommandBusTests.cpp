/*
 * Tests how one suite application hands a command to another: an envelope is stored as JSON in a
 * file per target inside a Commands folder, and a target that already runs is told by a
 * notification. Sending checks the request, stores it, and then notifies the target or starts it;
 * the receiving side peeks at the file, consumes it, or listens and gets commands through a
 * main-thread queue. The tests run against a temporary folder and a fake suite whose workspace,
 * notifications and clock they control.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Paths.hpp"
#include "Support/TempDir.hpp"
#include "Support/SuiteTestSupport.hpp"
#include "VyraKit/System/VyraSuiteCommandBus.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using vyra::VyraSuiteApp;
using vyra::VyraSuiteCommandBus;
using vyra::VyraSuiteCommandEnvelope;
using vyra::VyraSuiteCommandKind;

// Shared setup for the command tests. The member order matters: bus is built from dir and suite,
// so both must be declared before it, and they also outlive it, since members are destroyed in
// reverse order.
class SuiteCommandBus : public testing::Test {
protected:
    TempDir dir;
    suitetest::FakeSuite suite;
    // Held by shared_ptr so that the listener test can let go of the bus while work for it is
    // still waiting in the queue.
    std::shared_ptr<VyraSuiteCommandBus> bus = std::make_shared<VyraSuiteCommandBus>(dir.path(), suite.services());
    fs::path kestrinFile = dir / "Commands" / "kestrin-cmd.json";

    // Replaces the fake process list with one entry that matches kestrin by identifier. Pid 77 is
    // the value to look for in the list of activated processes.
    void kestrinRuns() {
        suite.workspace.running = {{.pid = 77, .bundleIdentifier = "com.brantovel.kestrin", .localizedName = {}}};
    }
    // Counts the notifications that arrive for one application while body runs. The count is read
    // as soon as body returns, so it relies on the fake delivering them during the post; count is
    // declared before the observation because the observer writes to it by reference.
    int notificationsFor(VyraSuiteApp app, const std::function<void()>& body) {
        int count = 0;
        const auto observation =
            suite.notifications.addObserver(VyraSuiteCommandBus::notificationName(app), [&](const auto&) { ++count; });
        body();
        return count;
    }
    // Builds a valid envelope whose age is set by offset: negative lies in the past, positive in
    // the future. A new random id is drawn on each call, so two envelopes differ even when their
    // other fields agree.
    VyraSuiteCommandEnvelope envelope(std::chrono::seconds offset, VyraSuiteApp target = VyraSuiteApp::kestrin) {
        return {.id = host::Uuid::random(),
                .timestamp = suite.now() + offset,
                .sourceApp = VyraSuiteApp::drevon,
                .targetApp = target,
                .kind = VyraSuiteCommandKind::kestrinThawAll,
                .targetPID = std::nullopt,
                .targetName = std::nullopt,
                .payload = std::nullopt};
    }
    // Fixes the kind, the source and the target, leaving open what decides delivery: the process
    // identifier, whether a start is allowed, and whether the target comes to the front.
    bool sendToKestrin(std::optional<std::int32_t> pid, bool launchIfNeeded = true, bool bringToFront = false) {
        return bus->send(VyraSuiteCommandKind::kestrinFreezePID, VyraSuiteApp::drevon, VyraSuiteApp::kestrin, pid,
                         std::nullopt, std::nullopt, launchIfNeeded, bringToFront);
    }
};

TEST_F(SuiteCommandBus, TheCommandKindsFormTheirGroupsInDeclarationOrder) {
    const auto& kinds = allCases(host::Tag<VyraSuiteCommandKind>{});
    // Must stop the test on failure, because index 138 is read below.
    ASSERT_EQ(kinds.size(), 139u);
    // These positions pin the order: a kind inserted ahead of index 36, for example, would push
    // tavlenTogglePlayPause to 37 and fail here.
    EXPECT_EQ(kinds[0], VyraSuiteCommandKind::kestrinSmartOffload);
    EXPECT_EQ(kinds[36], VyraSuiteCommandKind::tavlenTogglePlayPause);
    EXPECT_EQ(kinds[72], VyraSuiteCommandKind::ferrowRefreshDrives);
    EXPECT_EQ(kinds[121], VyraSuiteCommandKind::prellinStartTaskSession);
    EXPECT_EQ(kinds[138], VyraSuiteCommandKind::dunmarOpenToday);
    for (const auto kind : kinds) EXPECT_EQ(fromRawValue(host::Tag<VyraSuiteCommandKind>{}, rawValue(kind)), kind);
    EXPECT_EQ(fromRawValue(host::Tag<VyraSuiteCommandKind>{}, "KestrinThawAll"), std::nullopt);
}

TEST_F(SuiteCommandBus, AProcessIdentifierMustNameAnotherProcessOfThisUser) {
    kestrinRuns();
    // Kestrin runs, so it could be reached; the refusal is due to the identifier. That no file
    // appears shows that the check comes before storing.
    for (const std::int32_t pid : {1, 0, -4, suitetest::exitedPID()}) {
        EXPECT_FALSE(sendToKestrin(pid)) << pid;
        EXPECT_FALSE(fs::exists(kestrinFile)) << pid;
    }
    EXPECT_TRUE(sendToKestrin(std::nullopt));
    EXPECT_TRUE(sendToKestrin(::getpid()));
    // Both accepted sends used the same file, so the envelope found here is the second one, which
    // carries the pid.
    EXPECT_EQ(bus->consumePendingCommand(VyraSuiteApp::kestrin, suite.now(), 25)->targetPID, ::getpid());
}

TEST_F(SuiteCommandBus, ARunningTargetIsToldAndBroughtToTheFrontOnlyWhenAsked) {
    kestrinRuns();
    EXPECT_EQ(
        notificationsFor(VyraSuiteApp::kestrin,
                         [&] {
                             EXPECT_TRUE(bus->send(VyraSuiteCommandKind::kestrinToggleHUD, VyraSuiteApp::drevon,
                                                   VyraSuiteApp::kestrin, std::nullopt, "Safari", "x", false, false));
                         }),
        1);
    EXPECT_TRUE(suite.workspace.activated.empty());
    const auto stored = host::parseJson(readFile(kestrinFile));
    EXPECT_EQ(stored["kind"], "kestrinToggleHUD");
    EXPECT_EQ(stored["targetName"], "Safari");
    // A start is not allowed here, yet the send succeeds, because a running target needs none.
    EXPECT_TRUE(sendToKestrin(std::nullopt, false, true));
    EXPECT_EQ(suite.workspace.activated, std::vector<std::int32_t>{77});
    EXPECT_TRUE(suite.workspace.opened.empty());
    struct stat folder {};
    ASSERT_EQ(::stat((dir / "Commands").c_str(), &folder), 0);
    // The mask keeps the set-id and sticky bits too, so the folder must be open to its owner and
    // have no other bit set.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
}

TEST_F(SuiteCommandBus, ATargetThatDoesNotRunIsStartedWhenInstalledAndAllowedWithoutANotification) {
    // Neither refusal may leave a file behind; otherwise a command reported as not sent could
    // still be carried out when kestrin starts later.
    EXPECT_FALSE(sendToKestrin(std::nullopt, false));
    EXPECT_FALSE(sendToKestrin(std::nullopt, true)) << "not installed";
    EXPECT_FALSE(fs::exists(kestrinFile));

    const auto bundle = suitetest::installBundle(host::paths::home(), "Kestrin", "Kestrin", fs::perms::owner_all);
    // The fake does not add started programs to its process list, so the second pass takes the
    // starting path again. No notification is expected, since a fresh process finds the waiting
    // file itself when it begins to listen.
    for (const bool bringToFront : {false, true}) {
        EXPECT_EQ(notificationsFor(VyraSuiteApp::kestrin,
                                   [&] { EXPECT_TRUE(sendToKestrin(std::nullopt, true, bringToFront)); }),
                  0);
        EXPECT_EQ(suite.workspace.opened.back(), std::make_pair(bundle / "Contents/MacOS/Kestrin", bringToFront));
    }
    // Unlike the refusals at the top, this failure comes with a file in place, so a false result
    // from send does not mean that nothing is stored.
    suite.workspace.openSucceeds = false;
    EXPECT_FALSE(sendToKestrin(std::nullopt)) << "a start that failed is not a delivered command";
    EXPECT_TRUE(fs::exists(kestrinFile)) << "the command waits for a later start";
    fs::remove_all(host::paths::home() / "Applications");
}

TEST_F(SuiteCommandBus, ANewerCommandReplacesTheOlderAndIsTakenOnce) {
    auto first = envelope(0s);
    auto second = envelope(1s);
    // With a different kind as well as a different id and time, a mix of the two envelopes could
    // not pass the comparison below.
    second.kind = VyraSuiteCommandKind::kestrinToggleHUD;
    ASSERT_TRUE(bus->enqueue(first));
    ASSERT_TRUE(bus->enqueue(second));
    EXPECT_EQ(bus->consumePendingCommand(VyraSuiteApp::kestrin, suite.now(), 25), second);
    EXPECT_EQ(bus->consumePendingCommand(VyraSuiteApp::kestrin, suite.now(), 25), std::nullopt);
    // Counts whatever entries remain in the folder, so a temporary or renamed file would be
    // noticed as well as the command file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Commands"), fs::directory_iterator()), 0)
        << "no claimed file is left behind";
}

TEST_F(SuiteCommandBus, OnlyACommandForThisTargetWithinTheWindowIsAcceptedAndConsumeRemovesEveryOther) {
    struct Case {
        std::chrono::seconds offset;
        VyraSuiteApp target;
        bool accepted;
    };
    // The window of 25 s includes its edge: an age of 25 s is accepted and 26 s is not, and a
    // timestamp 26 s ahead is refused as well. The sorvel row has offset 0, so its target is the
    // only reason to refuse it.
    const Case cases[] = {{-26s, VyraSuiteApp::kestrin, false},
                          {-25s, VyraSuiteApp::kestrin, true},
                          {20s, VyraSuiteApp::kestrin, true},
                          {26s, VyraSuiteApp::kestrin, false},
                          {0s, VyraSuiteApp::sorvel, false}};
    for (const auto& c : cases) {
        const auto stored = envelope(c.offset, c.target);
        ASSERT_TRUE(bus->enqueue(stored));
        // The misaddressed envelope lies in sorvel's file; put it where kestrin looks.
        if (c.target != VyraSuiteApp::kestrin) fs::rename(dir / "Commands" / "sorvel-cmd.json", kestrinFile);
        // Peeking has to come first, because consuming removes the file whether or not the command
        // is accepted.
        const auto peeked = bus->peekPendingCommand(VyraSuiteApp::kestrin, suite.now(), 25);
        EXPECT_EQ(peeked.has_value(), c.accepted) << c.offset.count();
        EXPECT_TRUE(fs::exists(kestrinFile)) << "peeking leaves the file";
        EXPECT_EQ(bus->consumePendingCommand(VyraSuiteApp::kestrin, suite.now(), 25).has_value(), c.accepted);
        EXPECT_FALSE(fs::exists(kestrinFile)) << c.offset.count();
    }
}

TEST_F(SuiteCommandBus, UnreadableOrUntrustedFilesYieldNoCommand) {
    // A valid envelope in text form. The cases after the broken JSON keep its content and change
    // the kind of file, its mode or its size, so the content is no reason to refuse them.
    const auto good = host::encodeJson(envelope(0s), host::JsonStyle::compact);
    // Nothing is sent or enqueued in this test, so the folder has to be made by hand.
    fs::create_directories(dir / "Commands");
    writeFile(kestrinFile, "{not json");
    EXPECT_EQ(bus->peekPendingCommand(VyraSuiteApp::kestrin, suite.now(), 25), std::nullopt);
    EXPECT_TRUE(fs::exists(kestrinFile));
    EXPECT_EQ(bus->consumePendingCommand(VyraSuiteApp::kestrin, suite.now(), 25), std::nullopt);
    EXPECT_FALSE(fs::exists(kestrinFile)) << "consume deletes what it cannot read";

    writeFile(dir / "elsewhere.json", good);
    fs::create_symlink(dir / "elsewhere.json", kestrinFile);
    EXPECT_EQ(bus->peekPendingCommand(VyraSuiteApp::kestrin, suite.now(), 25), std::nullopt) << "a link";
    // The link has to go before the next write, which would otherwise follow it and change
    // elsewhere.json instead.
    fs::remove(kestrinFile);
    writeFile(kestrinFile, good);
    fs::permissions(kestrinFile, fs::perms::group_write, fs::perm_options::add);
    EXPECT_EQ(bus->peekPendingCommand(VyraSuiteApp::kestrin, suite.now(), 25), std::nullopt) << "others may write";
    fs::remove(kestrinFile);
    // Opening a FIFO for reading normally blocks until a writer comes, and there is none here; a
    // reader that waited would hang the test.
    ASSERT_EQ(::mkfifo(kestrinFile.c_str(), 0600), 0);
    EXPECT_EQ(bus->peekPendingCommand(VyraSuiteApp::kestrin, suite.now(), 25), std::nullopt) << "a FIFO, unblocked";
    fs::remove(kestrinFile);
    // Cuts off the closing brace, appends a padding key holding 1,048,576 characters and closes
    // the object again. The text stays valid JSON, so its size is what gets it refused.
    writeFile(kestrinFile, good.substr(0, good.size() - 1) + ",\"padding\":\"" + std::string(1 << 20, 'x') + "\"}");
    fs::permissions(kestrinFile, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(bus->peekPendingCommand(VyraSuiteApp::kestrin, suite.now(), 25), std::nullopt) << "too large";
}

TEST_F(SuiteCommandBus, AnEnvelopeWithoutOptionalsIsWrittenWithoutThoseKeysAndReadsBackToTheSecond) {
    auto sent = envelope(0s);
    // The stored timestamp has whole seconds, so the added fraction is lost on the way; reading
    // back yields the time rounded down, as expected below.
    sent.timestamp += 750ms;
    ASSERT_TRUE(bus->enqueue(sent));
    const auto text = readFile(kestrinFile);
    EXPECT_EQ(text.find('\n'), std::string::npos) << "compact";
    const auto json = host::parseJson(text);
    // An empty optional leaves its key out altogether instead of writing null.
    for (const char* key : {"targetPID", "targetName", "payload"}) EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(json["id"], sent.id.uuidString());
    EXPECT_EQ(json["timestamp"], host::iso8601::format(sent.timestamp));

    auto expected = sent;
    expected.timestamp = std::chrono::floor<std::chrono::seconds>(sent.timestamp);
    EXPECT_EQ(bus->peekPendingCommand(VyraSuiteApp::kestrin, suite.now(), 25), expected);

    auto withNulls = json;
    // The reader is more lenient than the writer: null counts as absent and an unknown key is
    // ignored, so the result still equals the same envelope.
    withNulls["targetPID"] = nullptr;
    withNulls["extra"] = 5;
    writeFile(kestrinFile, host::serializeJson(withNulls, host::JsonStyle::compact));
    EXPECT_EQ(bus->peekPendingCommand(VyraSuiteApp::kestrin, suite.now(), 25), expected);
    auto fractional = json;
    fractional["timestamp"] = "2026-12-14T04:27:34.250Z";
    writeFile(kestrinFile, host::serializeJson(fractional, host::JsonStyle::compact));
    EXPECT_EQ(bus->peekPendingCommand(VyraSuiteApp::kestrin, suite.now(), 25), std::nullopt);
}

TEST_F(SuiteCommandBus, ConcurrentConsumersNeverBothTakeOneCommand) {
    // A race may not show in a single try, so it is repeated. Each round stores a new command,
    // since the winner of the previous one removed the file.
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(bus->enqueue(envelope(0s)));
        std::atomic<int> taken = 0;
        std::vector<std::thread> consumers;
        for (int i = 0; i < 4; ++i) {
            consumers.emplace_back([&] {
                if (bus->consumePendingCommand(VyraSuiteApp::kestrin, suite.now(), 25)) ++taken;
            });
        }
        // The threads write to taken by reference, so they must have ended before it is read and
        // before the round ends.
        for (auto& consumer : consumers) consumer.join();
        // Exactly one: two would mean a command carried out twice, zero a command lost between the
        // consumers.
        EXPECT_EQ(taken, 1);
    }
}

TEST_F(SuiteCommandBus, AListenerGetsAnEarlierCommandAfterAMomentAndLaterOnesWhenTold) {
    auto mainThread = std::make_shared<vyra::VyraMainThreadQueue>();
    std::vector<VyraSuiteCommandKind> received;
    const auto early = envelope(0s);
    // Stored before anyone listens, so no notification can announce it; the listener has to look
    // for the file on its own.
    ASSERT_TRUE(bus->enqueue(early));
    // Kept until the test ends, so the missing delivery at the bottom is due to the bus being gone
    // and not to a listening that was given up.
    const auto listening =
        bus->startListening(VyraSuiteApp::kestrin, mainThread, [&](const auto& e) { received.push_back(e.kind); });

    // The first look comes later than 300 ms and no later than 350 ms after listening began.
    // runPending returns how many queued jobs it ran, which is 0 and then 1.
    suite.clock.advance(300ms);
    EXPECT_EQ(mainThread->runPending(), 0u);
    suite.clock.advance(50ms);
    EXPECT_EQ(mainThread->runPending(), 1u);
    EXPECT_EQ(received, std::vector{early.kind});

    kestrinRuns();
    EXPECT_TRUE(bus->send(VyraSuiteCommandKind::kestrinToggleHUD, VyraSuiteApp::drevon, VyraSuiteApp::kestrin,
                          std::nullopt, std::nullopt, std::nullopt, false, false));
    EXPECT_EQ(received.size(), 1u) << "commands arrive on the main thread, never on the notifying one";
    mainThread->runPending();
    EXPECT_EQ(received, (std::vector{early.kind, VyraSuiteCommandKind::kestrinToggleHUD}));

    ASSERT_TRUE(bus->enqueue(envelope(0s)));
    // The order is the point: the notification is posted while the bus lives, and the bus is
    // released before the queue runs. The waiting work must neither keep the bus alive nor use it
    // afterwards; the stored command is valid, so a delivery would raise the count to 3.
    suite.notifications.post(VyraSuiteCommandBus::notificationName(VyraSuiteApp::kestrin), std::nullopt);
    bus.reset();
    mainThread->runPending();
    EXPECT_EQ(received.size(), 2u) << "a bus that is gone delivers nothing";
}

}  // namespace
