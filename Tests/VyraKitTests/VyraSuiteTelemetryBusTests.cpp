/*
 * Tests how suite applications share live state through files: a status record for a publisher at
 * the top of a folder, tiles in a LiveTiles subfolder, and notifications that tell others to read
 * again. Publishing writes the record and may post an update; reading applies an age limit and
 * asks for a living sender, and leaves rejected files where they are. Records made here carry this
 * process's own pid, which is certain to be alive. Hover targets and update notices reach their
 * observers through a main-thread queue that the tests run by hand.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Paths.hpp"
#include "Support/TempDir.hpp"
#include "Support/SuiteTestSupport.hpp"
#include "VyraKit/System/VyraSuiteTelemetryBus.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using vyra::VyraLiveActivityTile;
using vyra::VyraRectangle;
using vyra::VyraSuiteApp;
using vyra::VyraSuiteTelemetryBus;
using Tone = VyraLiveActivityTile::Tone;

// Shared setup for the telemetry tests. dir and suite come before bus because its initializer uses
// both.
class SuiteTelemetryBus : public testing::Test {
protected:
    TempDir dir;
    suitetest::FakeSuite suite;
    VyraSuiteTelemetryBus bus{dir.path(), suite.services()};

    // Counts the update notifications posted while body runs. The observer is registered for this
    // call alone, so publishing done earlier in a test does not disturb the number.
    int updatesDuring(const std::function<void()>& body) {
        int count = 0;
        const auto observation = suite.notifications.addObserver(VyraSuiteTelemetryBus::telemetryUpdatedNotification,
                                                                 [&](const auto&) { ++count; });
        body();
        return count;
    }
    // A minimal status that readers accept when offset lies within their age limit. Two calls with
    // the same offset are expected to compare equal, which lets a test check what it reads against
    // a newly built record.
    vyra::SorvelLiveStatus sorvel(std::chrono::seconds offset = 0s) {
        vyra::SorvelLiveStatus status;
        status.timestamp = suite.now() + offset;
        status.senderPID = ::getpid();
        status.thermalState = "nominal";
        return status;
    }
    // Goes through VyraLiveActivityTile::make, which limits the progress and fills in the symbol;
    // a value that make would change has to be set on the result afterwards. The arguments left
    // open are those that affect order, freshness and progress.
    VyraLiveActivityTile tile(VyraSuiteApp app, std::int64_t priority, std::chrono::seconds offset,
                              std::optional<double> progress = std::nullopt) {
        return VyraLiveActivityTile::make(app, suite.now() + offset, ::getpid(), "Offload", "Boşaltma", "2.1 GB",
                                          std::nullopt, progress, std::nullopt, Tone::active, priority);
    }
    // Reduces the tiles to application and priority, in the order the bus returns them, with an
    // age limit of 30 s. Two tiles of one application remain two entries.
    std::vector<std::pair<VyraSuiteApp, std::int64_t>> readTiles() {
        std::vector<std::pair<VyraSuiteApp, std::int64_t>> out;
        for (const auto& t : bus.readLiveTiles(suite.now(), 30)) out.emplace_back(t.app, t.priority);
        return out;
    }
};

TEST_F(SuiteTelemetryBus, StatusFilesLieAtTheTopOfTheGivenFolderAndTheDefaultOneIsTheSuitesOwn) {
    bus.publishSorvelStatus(sorvel());
    EXPECT_TRUE(fs::is_regular_file(dir / "sorvel-live.json"));
    struct stat file {};
    ASSERT_EQ(::stat((dir / "sorvel-live.json").c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(bus.readSorvelStatus(suite.now(), 10), sorvel());

    // Only the path of the default bus is compared; no status is published through it.
    const VyraSuiteTelemetryBus defaultBus(std::nullopt, suite.services());
    EXPECT_EQ(defaultBus.baseDirectory(), host::paths::applicationSupport() / "Brantovel" / "SuiteTelemetry");
    // Neither a nor b exists beforehand, so publishing has to create both levels, and the outer
    // one must be as closed as the inner one.
    TempDir nested;
    VyraSuiteTelemetryBus deep(nested / "a" / "b", suite.services());
    deep.publishSorvelStatus(sorvel());
    for (const auto& folder : {nested / "a", nested / "a" / "b"}) {
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
    }
}

TEST_F(SuiteTelemetryBus, ReadsKeepTheAgeBoundBothWaysAndNeedALiveSender) {
    // The limit of 10 s holds in both directions and includes its edge: 10 s is accepted, 11 s is
    // not, whether past or future.
    for (const auto& [offset, accepted] : {std::pair{10s, true}, {-10s, true}, {11s, false}, {-11s, false}}) {
        bus.publishSorvelStatus(sorvel(offset));
        EXPECT_EQ(bus.readSorvelStatus(suite.now(), 10).has_value(), accepted) << offset.count();
    }
    auto gone = sorvel();
    // The timestamp is fresh, so the sender alone causes the refusal.
    gone.senderPID = 0;
    bus.publishSorvelStatus(gone);
    EXPECT_EQ(bus.readSorvelStatus(suite.now(), 10), std::nullopt);
    EXPECT_TRUE(fs::exists(dir / "sorvel-live.json")) << "a rejected file stays";
    EXPECT_FALSE(VyraSuiteTelemetryBus::isPIDAlive(suitetest::exitedPID()));

    auto json = host::parseJson(host::encodeJson(sorvel()));
    // The first 19 characters run from the year to the seconds, as in 2026-01-02T03:04:05Z, so the
    // fraction lands just before the Z and gives 05.5Z.
    json["timestamp"] = host::iso8601::format(suite.now()).insert(19, ".5");
    writeFile(dir / "sorvel-live.json", json.dump());
    // Sets the mode that the bus itself gives its files, so that the file's permissions cannot be
    // the reason for the refusal.
    fs::permissions(dir / "sorvel-live.json", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(bus.readSorvelStatus(suite.now(), 10), std::nullopt) << "fractional seconds";
}

TEST_F(SuiteTelemetryBus, PublishingNotifiesAsAskedEvenWhenTheRecordCannotBeWritten) {
    vyra::KestrinLiveStatus kestrin;
    kestrin.timestamp = suite.now();
    kestrin.senderPID = ::getpid();
    EXPECT_EQ(updatesDuring([&] { bus.publishKestrinStatus(kestrin, true); }), 1);
    EXPECT_EQ(bus.readKestrinStatus(suite.now(), 18), kestrin);

    auto broken = kestrin;
    // JSON has no way to write NaN, so this record cannot be encoded. The changed health score
    // would reveal a file that was replaced all the same.
    broken.usedPercent = std::numeric_limits<double>::quiet_NaN();
    broken.healthScore = 12;
    // The notification is still posted although nothing was written; observers then read the
    // previous record again.
    EXPECT_EQ(updatesDuring([&] { bus.publishKestrinStatus(broken, true); }), 1);
    EXPECT_EQ(bus.readKestrinStatus(suite.now(), 18), kestrin) << "the previous record stays";
    // The sorvel and brakka calls pass no notification flag and post nothing; the tavlen call is
    // told not to.
    EXPECT_EQ(updatesDuring([&] {
                  bus.publishSorvelStatus(sorvel());
                  bus.publishBrakkaStatus({});
                  bus.publishTavlenStatus({}, false);
              }),
              0);
}

TEST_F(SuiteTelemetryBus, ClearingTouchesOnlyTheSevenPublishers) {
    bus.publishSorvelStatus(sorvel());
    // The name follows the pattern of the status files, yet drevon is not among the publishers, so
    // clearing it must leave the file alone.
    writeFile(dir / "drevon-live.json", "{}");
    bus.clearStatus(VyraSuiteApp::drevon);
    bus.clearStatus(VyraSuiteApp::ferrow);
    EXPECT_TRUE(fs::exists(dir / "drevon-live.json"));
    bus.clearStatus(VyraSuiteApp::sorvel);
    EXPECT_FALSE(fs::exists(dir / "sorvel-live.json"));
    // The file is already gone by now; clearing again must do no harm.
    bus.clearStatus(VyraSuiteApp::sorvel);
}

TEST_F(SuiteTelemetryBus, DockHoverCarriesOnlyTheTwoExactTargetsToTheMainThread) {
    auto mainThread = std::make_shared<vyra::VyraMainThreadQueue>();
    std::vector<std::optional<std::string>> received;
    const auto observation = bus.observePrellinDockHover(mainThread, [&](const auto& t) { received.push_back(t); });
    // A posted value is never dropped: one that is not exactly studio or mini, such as Mini with a
    // capital, arrives as no target. Five posts therefore give five entries.
    for (const auto& posted : std::vector<std::optional<std::string>>{std::nullopt, "studio", "mini", "Mini", "none"}) {
        bus.postPrellinDockHoverTarget(posted);
    }
    EXPECT_TRUE(received.empty());
    mainThread->runPending();
    EXPECT_EQ(received,
              (std::vector<std::optional<std::string>>{std::nullopt, "studio", "mini", std::nullopt, std::nullopt}));

    int updates = 0;
    const auto updatesObservation = bus.observeTelemetryUpdates(mainThread, [&] { ++updates; });
    // Two publications lead to two queued jobs; they are not merged into one. The hover observer
    // is still registered, and the count of 2 shows that it does not react to updates.
    bus.publishDunmarStatus({}, true);
    bus.publishDunmarStatus({}, true);
    EXPECT_EQ(mainThread->runPending(), 2u);
    EXPECT_EQ(updates, 2);
}

TEST_F(SuiteTelemetryBus, TheDropTargetIsTheFirstWindowHoldingTheCentreOrEnoughOfTheDraggedFrame) {
    const VyraRectangle dragged{0, 0, 100, 100};
    const VyraRectangle studio{-500, -500, 2000, 2000};
    struct Case {
        const char* what;
        VyraRectangle dragged;
        std::optional<VyraRectangle> mini;
        std::optional<VyraRectangle> studio;
        std::optional<std::string> target;
    };
    // The dragged frame covers 10,000 square points with its centre at (50, 50). A mini starting
    // at x = 78 overlaps 22 by 100 points, that is 2,200 or 22 %, and is hit; from x = 79 it is 21
    // % and is not. The tiny mini overlaps by just 4 square points but holds the centre. A drag 1
    // point wide has no target even though it lies wholly inside studio, and when both windows
    // qualify mini goes first.
    const Case cases[] = {
        {"a 1-point-wide drag", {0, 0, 1, 100}, VyraRectangle{0, 0, 50, 50}, studio, std::nullopt},
        {"the centre in a tiny mini", dragged, VyraRectangle{49, 49, 2, 2}, std::nullopt, "mini"},
        {"a mini 1 point high", dragged, VyraRectangle{0, 0, 100, 1}, std::nullopt, std::nullopt},
        {"22 % overlap", dragged, VyraRectangle{78, -50, 100, 300}, std::nullopt, "mini"},
        {"21 % overlap", dragged, VyraRectangle{79, -50, 100, 300}, std::nullopt, std::nullopt},
        {"both qualify", dragged, VyraRectangle{0, 0, 100, 100}, studio, "mini"},
        {"only studio", dragged, std::nullopt, studio, "studio"},
        {"touching edges", dragged, VyraRectangle{100, 0, 50, 100}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VyraSuiteTelemetryBus::detectDockDropTarget(c.dragged, c.mini, c.studio), c.target) << c.what;
    }
}

TEST_F(SuiteTelemetryBus, TilesStoreTheirLimitedProgressAndTheApplicationsSymbol) {
    struct Case {
        std::optional<double> progress;
        std::optional<double> stored;
    };
    // Values are brought into the range 0 to 1, so 1.7 becomes 1.0 and -0.2 becomes 0.0. NaN is
    // stored as 0.0, while a missing progress stays missing and its key is left out.
    for (const auto& c : {Case{1.7, 1.0}, Case{-0.2, 0.0}, Case{std::nullopt, std::nullopt},
                          Case{std::numeric_limits<double>::quiet_NaN(), 0.0}}) {
        EXPECT_EQ(updatesDuring([&] { bus.publishLiveTile(tile(VyraSuiteApp::kestrin, 5, 0s, c.progress), true); }), 1);
        const auto json = host::parseJson(readFile(dir / "LiveTiles" / "kestrin.json"));
        EXPECT_EQ(json.contains("progress"), c.stored.has_value());
        if (c.stored) {
            EXPECT_EQ(json["progress"], *c.stored);
        }
        EXPECT_EQ(json["symbolName"], "memorychip.fill");
    }
    auto unwritable = tile(VyraSuiteApp::sorvel, 1, 0s);
    // Set after make, which would have limited it. Infinity cannot be written as JSON either, but
    // unlike a status, a tile that could not be stored posts no notification.
    unwritable.progress = std::numeric_limits<double>::infinity();
    EXPECT_EQ(updatesDuring([&] { bus.publishLiveTile(unwritable, true); }), 0);
    EXPECT_FALSE(fs::exists(dir / "LiveTiles" / "sorvel.json"));
    bus.clearLiveTile(VyraSuiteApp::kestrin);
    EXPECT_TRUE(bus.readLiveTiles(suite.now(), 30).empty());
}

TEST_F(SuiteTelemetryBus, TilesComeByPriorityThenNewestAndOnlyFromFreshLiveReadableJsonFiles) {
    EXPECT_TRUE(bus.readLiveTiles(suite.now(), 30).empty()) << "no folder yet";
    // Published in another order than expected back: sorvel leads by priority 9 although it is the
    // oldest, and of the two with priority 5, brakka is 2 s old and precedes kestrin at 10 s.
    bus.publishLiveTile(tile(VyraSuiteApp::kestrin, 5, -10s), false);
    bus.publishLiveTile(tile(VyraSuiteApp::sorvel, 9, -20s), false);
    bus.publishLiveTile(tile(VyraSuiteApp::brakka, 5, -2s), false);
    EXPECT_EQ(readTiles(), (std::vector<std::pair<VyraSuiteApp, std::int64_t>>{
                               {VyraSuiteApp::sorvel, 9}, {VyraSuiteApp::brakka, 5}, {VyraSuiteApp::kestrin, 5}}));

    const auto tiles = dir / "LiveTiles";
    // Priority 50 would put these two at the front if the age check (40 s against 30) or the
    // sender check let them through.
    auto stale = tile(VyraSuiteApp::tavlen, 50, -40s);
    auto orphaned = tile(VyraSuiteApp::orlenz, 50, 0s);
    orphaned.senderPID = suitetest::exitedPID();
    bus.publishLiveTile(stale, false);
    bus.publishLiveTile(orphaned, false);
    // The extension matches in capitals too. The application comes from the content and not from
    // the file name, so this copy counts as a second sorvel and pelorin.json as a second brakka.
    fs::copy_file(tiles / "sorvel.json", tiles / "SORVEL-COPY.JSON");
    fs::copy_file(tiles / "brakka.json", tiles / "pelorin.json");
    // A name starting with a dot and a name without the extension are passed over, although the
    // content of both is valid.
    fs::copy_file(tiles / "brakka.json", tiles / ".hidden.json");
    fs::copy_file(tiles / "brakka.json", tiles / "noextension");
    auto badTone = host::parseJson(readFile(tiles / "kestrin.json"));
    badTone["tone"] = "alarm";
    writeFile(tiles / "dunmar.json", badTone.dump());
    // Starts from the tile with the wrong tone and puts a valid one back, so that the unknown
    // application is its only flaw.
    auto badApp = badTone;
    badApp["tone"] = "active";
    badApp["app"] = "Nobody";
    writeFile(tiles / "prellin.json", badApp.dump());
    // These two were not written by the bus, so they are given the mode of its own files; their
    // content is then what excludes them.
    for (const auto* name : {"dunmar.json", "prellin.json"})
        fs::permissions(tiles / name, fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(readTiles(), (std::vector<std::pair<VyraSuiteApp, std::int64_t>>{{VyraSuiteApp::sorvel, 9},
                                                                               {VyraSuiteApp::sorvel, 9},
                                                                               {VyraSuiteApp::brakka, 5},
                                                                               {VyraSuiteApp::brakka, 5},
                                                                               {VyraSuiteApp::kestrin, 5}}));
    EXPECT_TRUE(fs::exists(tiles / "orlenz.json")) << "skipped files stay";
}

}  // namespace

namespace {

TEST_F(SuiteTelemetryBus, VirtualMemoryMergesAStatusUpToEighteenSecondsAway) {
    using namespace std::chrono;
    // Status files keep whole seconds; the reading time moves instead.
    vyra::KestrinLiveStatus status;
    // Dropping the fraction makes the value equal to what is read back from the file, so the
    // distances below are exact.
    status.timestamp = time_point_cast<seconds>(suite.now());
    status.senderPID = ::getpid();
    status.activeDiskPoolCount = 1;
    status.diskPoolVirtualBytes = 2'000'000'000;
    bus.publishKestrinStatus(status, false);
    for (const auto distance : {-18000ms, 18000ms}) {
        const auto summary = bus.readVirtualMemorySummary(status.timestamp + distance);
        EXPECT_TRUE(summary.isKestrinRunning) << distance.count();
        EXPECT_EQ(summary.activeDiskPoolCount, 1);
    }
    // Half a second past the limit is already too far, so the distance is not cut to whole seconds
    // before it is compared. The pool figures then fall back to zero while the kernel's figures
    // remain.
    for (const auto distance : {-18500ms, 18500ms}) {
        const auto summary = bus.readVirtualMemorySummary(status.timestamp + distance);
        EXPECT_FALSE(summary.isKestrinRunning) << distance.count();
        EXPECT_EQ(summary.activeDiskPoolCount, 0);
        EXPECT_GT(summary.physicalTotalBytes, 0) << "this machine's own figures";
    }
}

}  // namespace
