/*
 * Checks the live status records that programs exchange as JSON: what is written, what is accepted
 * when read, and what the derived values give. The helpers build a record from its defaults, pass
 * it through the codec, or edit its JSON before decoding. Two kinds of rule recur: required keys
 * fail the whole record, while absent optional values stay absent or take defaults. Limits are
 * checked separately for `make` and for decoding, because the record types differ in whether
 * reading applies them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/UnprivilegedChild.hpp"
#include "Support/SuiteTestSupport.hpp"
#include "VyraKit/System/BrakkaLiveStatus.hpp"
#include "VyraKit/System/DunmarLiveStatus.hpp"
#include "VyraKit/System/KestrinLiveStatus.hpp"
#include "VyraKit/System/OrlenzLiveStatus.hpp"
#include "VyraKit/System/PrellinLiveStatus.hpp"
#include "VyraKit/System/SorvelLiveStatus.hpp"
#include "VyraKit/System/TavlenLiveStatus.hpp"

namespace {

using namespace std::chrono_literals;
using host::Json;
using vyra::KestrinLiveStatus;
using vyra::KestrinOffloadLiveProgress;

// A fixed time in whole seconds, so equality after a round trip does not depend on fractions
// surviving the text form. `isFresh` is given its own notion of now, so the real clock plays no
// part.
const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1797222454));
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A record with the defaults of its type and the few fields a case is about.
template <class Record, class Setter>
Record with(Setter&& set) {
    Record record;
    set(record);
    return record;
}

template <class Record>
Record decoded(const Json& json) {
    return host::decodeJson<Record>(json.dump());
}

// A decode error alone means unreadable; another exception escapes and fails the test.
template <class Record>
bool readable(const Json& json) {
    try {
        decoded<Record>(json);
        return true;
    } catch (const host::JsonDecodeError&) {
        return false;
    }
}

template <class Record>
Record roundTrip(const Record& record) {
    return host::decodeJson<Record>(host::encodeJson(record, host::JsonStyle::compact));
}

// Adds the two keys that the Prellin and Dunmar tests need for a readable document. The copy taken
// by value leaves the caller's JSON unchanged.
Json stamped(Json json) {
    json["timestamp"] = host::iso8601::format(kNow);
    json["senderPID"] = ::getpid();
    return json;
}

KestrinLiveStatus kestrin() {
    KestrinLiveStatus status;
    status.timestamp = kNow;
    // The test's own process is certainly alive, so freshness checks on this record depend on time
    // until a case changes the PID.
    status.senderPID = ::getpid();
    status.usedPercent = 61.5;
    status.pressureLevel = "warning";
    status.diskPoolNames = {"pool-a"};
    status.frozenPIDs = {812, 913};
    return status;
}

TEST(KestrinLiveStatus, ReadsBackWithOrWithoutAProgressAndFailsWholeOnAnyBrokenKey) {
    const auto plain = kestrin();
    const auto json = host::parseJson(host::encodeJson(plain, host::JsonStyle::compact));
    EXPECT_FALSE(json.contains("offloadProgress"));
    EXPECT_EQ(roundTrip(plain), plain);

    auto withProgress = plain;
    withProgress.offloadProgress = KestrinOffloadLiveProgress::make(with<KestrinOffloadLiveProgress>([](auto& p) {
        p.timestamp = kNow;
        p.totalSteps = 4;
        p.fractionCompleted = 0.5;
        p.phaseTitleTR = "Sıkıştırma";
        p.frozenAppNames = {"Mail"};
        p.livePressure = "critical";
    }));
    EXPECT_EQ(roundTrip(withProgress), withProgress);

    auto nullProgress = json;
    // An explicit null reads like a missing progress, and a key the record does not know is
    // ignored.
    nullProgress["offloadProgress"] = nullptr;
    nullProgress["unknownKey"] = true;
    EXPECT_EQ(decoded<KestrinLiveStatus>(nullProgress), plain);

    auto progressJson = host::parseJson(host::encodeJson(withProgress, host::JsonStyle::compact));
    // The progress as a whole may be missing, but once present it must be complete: one lost key
    // inside it fails the outer record.
    progressJson["offloadProgress"].erase("livePressure");
    EXPECT_FALSE(readable<KestrinLiveStatus>(progressJson));
    auto noScore = json;
    // `kestrin()` does not set this field, yet its default is written and the key is required on
    // reading.
    noScore.erase("healthScore");
    EXPECT_FALSE(readable<KestrinLiveStatus>(noScore));
    auto textPID = json;
    // A number given as text is rejected, not converted.
    textPID["senderPID"] = "812";
    EXPECT_FALSE(readable<KestrinLiveStatus>(textPID));
}

TEST(KestrinLiveStatus, TheProgressLimitsApplyWhenBuiltNotWhenRead) {
    struct Case {
        std::int64_t steps;
        double fraction;
        std::int64_t storedSteps;
        double storedFraction;
    };
    // `make` raises the steps to at least 1 and holds the fraction in 0..1: -3 steps become 1, and
    // 1.7 becomes 1. A NaN fraction becomes 0, and 0.4 passes unchanged.
    for (const auto& c : {Case{0, -0.2, 1, 0}, Case{-3, 1.7, 1, 1}, Case{5, kNaN, 5, 0}, Case{2, 0.4, 2, 0.4}}) {
        const auto progress = KestrinOffloadLiveProgress::make(with<KestrinOffloadLiveProgress>([&](auto& p) {
            p.totalSteps = c.steps;
            p.fractionCompleted = c.fraction;
        }));
        EXPECT_EQ(progress.totalSteps, c.storedSteps) << c.steps;
        EXPECT_EQ(progress.fractionCompleted, c.storedFraction) << c.fraction;
    }
    // The same out-of-range values come back untouched from decoding, so a reader of this record
    // must expect them.
    auto json = host::parseJson(host::encodeJson(KestrinOffloadLiveProgress{}));
    json["totalSteps"] = 0;
    json["fractionCompleted"] = 1.7;
    const auto read = decoded<KestrinOffloadLiveProgress>(json);
    EXPECT_EQ(read.totalSteps, 0);
    EXPECT_EQ(read.fractionCompleted, 1.7);
}

TEST(KestrinLiveStatus, NonFiniteNumbersAreNotWritten) {
    auto status = kestrin();
    // JSON has no form for NaN or infinity. The encoder must throw, both for a plain field and for
    // the optional temperature below.
    status.usedPercent = kNaN;
    EXPECT_THROW(host::encodeJson(status), host::JsonEncodeError);
    const auto sorvel = with<vyra::SorvelLiveStatus>([](auto& s) { s.cpuTempCelsius = INFINITY; });
    EXPECT_THROW(host::encodeJson(sorvel), host::JsonEncodeError);
}

TEST(KestrinLiveStatus, VirtualDiskFiguresFollowTheCountsAndSaturate) {
    auto status = kestrin();
    status.diskPoolVirtualBytes = 2'000'000'000;
    status.sparseDiskVirtualBytes = 500'000'000;
    status.ramDiskTotalBytes = 8'000'000'000;
    // The byte figures are set but no disk is counted yet, so there is no expansion. The capacity
    // adds 2,000,000,000 and 500,000,000 and leaves the RAM disk's 8,000,000,000 out.
    EXPECT_FALSE(status.hasVirtualDiskExpansion()) << "the counts decide";
    EXPECT_EQ(status.totalVirtualPoolCapacityBytes(), 2'500'000'000);
    status.mountedRAMDiskCount = 1;
    EXPECT_TRUE(status.hasVirtualDiskExpansion());

    const auto max = std::numeric_limits<std::int64_t>::max();
    const auto min = std::numeric_limits<std::int64_t>::min();
    // The sparse disk still holds 500,000,000, so the sum would pass the maximum, and min + (-1)
    // would pass the minimum. Both must stop at the limit, as signed overflow is undefined.
    status.diskPoolVirtualBytes = max;
    status.diskPoolActualDiskBytes = min;
    status.sparseDiskActualBytes = -1;
    EXPECT_EQ(status.totalVirtualPoolCapacityBytes(), max);
    EXPECT_EQ(status.totalVirtualDiskActualBytes(), min);
}

TEST(LiveStatusFreshness, TheAgeBoundHoldsBothWaysAndTheSenderMustBeAlive) {
    auto status = kestrin();
    struct Case {
        std::chrono::milliseconds sinceStamp;
        bool fresh;
    };
    // An age of exactly 18 s is still fresh and 18.5 s is not, so the age may not be cut to whole
    // seconds. Negative offsets stand for a stamp that lies in the future, as when two clocks
    // disagree.
    for (const auto& c : {Case{18s, true}, Case{-18s, true}, Case{18500ms, false}, Case{-18500ms, false}}) {
        EXPECT_EQ(status.isFresh(kNow + c.sinceStamp, 18), c.fresh) << c.sinceStamp.count();
    }
    // The age here is 0, the most favourable case, and still above the limit of -1.
    EXPECT_FALSE(status.isFresh(kNow, -1)) << "a negative limit accepts nothing";
    EXPECT_FALSE(status.isFresh(kNow, kNaN));
    // The stamp is current, so the PID decides. To POSIX `kill`, 0 and -1 mean groups of processes
    // and not a single one, so a bare existence probe could succeed for them.
    for (const std::int32_t pid : {0, -1, suitetest::exitedPID()}) {
        status.senderPID = pid;
        EXPECT_FALSE(status.isFresh(kNow, 18)) << pid;
    }
    // Run as another user, the first process exists but may not be signalled: it still counts as alive.
    const auto tavlen = with<vyra::TavlenLiveStatus>([](auto& t) {
        t.timestamp = kNow;
        t.senderPID = 1;
    });
    // The child returns 0 for fresh. The age of 10 s sits right on the limit of 10.
    EXPECT_EQ(testsupport::runUnprivileged([&] { return tavlen.isFresh(kNow + 10s, 10) ? 0 : 1; }), 0);
}

TEST(SorvelLiveStatus, TheHeadlineTemperaturePrefersProcessorThenChipThenGraphics) {
    auto status = with<vyra::SorvelLiveStatus>([](auto& s) { s.thermalState = "nominal"; });
    EXPECT_EQ(status.headlineTempCelsius(), std::nullopt);
    // Taken before any temperature is set, so the three keys must be missing, not null.
    const auto json = host::parseJson(host::encodeJson(status));
    for (const char* key : {"cpuTempCelsius", "gpuTempCelsius", "socTempCelsius"}) EXPECT_FALSE(json.contains(key));
    status.gpuTempCelsius = 61.5;
    status.socTempCelsius = 48;
    // 48 wins over 61.5: the order of the sources decides, not the higher reading.
    EXPECT_EQ(status.headlineTempCelsius(), 48);
    status.cpuTempCelsius = 70;
    EXPECT_EQ(status.headlineTempCelsius(), 70);

    auto nullFan = json;
    // For an optional number null means absent, whereas the required `thermalState` below may not
    // be left out.
    nullFan["fanMaxRPM"] = nullptr;
    EXPECT_EQ(decoded<vyra::SorvelLiveStatus>(nullFan).fanMaxRPM, std::nullopt);
    auto noState = json;
    noState.erase("thermalState");
    EXPECT_FALSE(readable<vyra::SorvelLiveStatus>(noState));
}

TEST(BrakkaLiveStatus, AnAbsentFocusProfileIsLeftOutAndReadsBackAbsent) {
    const auto status = with<vyra::BrakkaLiveStatus>([](auto& b) { b.autoFrozenPIDs = {4, 5}; });
    EXPECT_FALSE(host::parseJson(host::encodeJson(status)).contains("activeFocusProfileName"));
    EXPECT_EQ(roundTrip(status), status);
}

TEST(OrlenzLiveStatus, ChannelLimitsApplyWhenBuiltAndTheCountsSeeMutedBeforePlaying) {
    using vyra::OrlenzAudioAppItem;
    struct Case {
        double volume;
        float rms;
        double storedVolume;
        float storedRms;
    };
    // The volume is held in 0..2, and NaN becomes 2. The level has a lower bound alone: -0.1
    // becomes 0, while 3.0 stays.
    for (const auto& c : {Case{2.5, -0.1f, 2, 0}, Case{-0.3, 3.0f, 0, 3.0f}, Case{kNaN, 0.5f, 2, 0.5f}}) {
        const auto item = OrlenzAudioAppItem::make(with<OrlenzAudioAppItem>([&](auto& i) {
            i.volume = c.volume;
            i.rmsLevel = c.rms;
        }));
        EXPECT_EQ(item.volume, c.storedVolume);
        EXPECT_EQ(item.rmsLevel, c.storedRms);
    }
    // The master volume has the narrower range 0..1, and NaN becomes its upper end, 1.
    for (const auto& [given, stored] : {std::pair{1.2, 1.0}, {-1.0, 0.0}, {kNaN, 1.0}}) {
        const auto mixer =
            vyra::OrlenzLiveStatus::make(with<vyra::OrlenzLiveStatus>([&](auto& m) { m.masterVolume = given; }));
        EXPECT_EQ(mixer.masterVolume, stored) << given;
    }

    vyra::OrlenzLiveStatus status;
    EXPECT_EQ(status.activePlayingCount(), 0);
    EXPECT_EQ(status.mutedCount(), 0);
    // The four combinations of the flags. The channel that is both playing and muted counts as
    // muted, which gives 1 active and 2 muted.
    for (const auto& [playing, muted] : {std::pair{true, false}, {true, true}, {false, true}, {false, false}}) {
        status.channels.push_back(with<OrlenzAudioAppItem>([&](auto& i) {
            i.isPlayingAudio = playing;
            i.isMuted = muted;
            // Set directly and not through `make`, so the value above the limit of 2 reaches the
            // JSON and shows below that decoding keeps it.
            i.volume = 2.5;
        }));
    }
    EXPECT_EQ(status.activePlayingCount(), 1);
    EXPECT_EQ(status.mutedCount(), 2);

    auto json = host::parseJson(host::encodeJson(status));
    EXPECT_EQ(decoded<vyra::OrlenzLiveStatus>(json).channels[0].volume, 2.5) << "read values stay as written";
    json["channels"][2].erase("rmsLevel");
    EXPECT_FALSE(readable<vyra::OrlenzLiveStatus>(json)) << "one broken channel fails the mixer";
}

TEST(TavlenLiveStatus, ProgressAndLimits) {
    using vyra::TavlenLiveStatus;
    struct Case {
        double elapsed;
        double duration;
        double progress;
    };
    // The fields are set without `make`, so `progress()` has to cope by itself: a duration of 0 or
    // NaN gives 0, 30 of 120 gives 0.25, and 150 of 120 stops at 1.
    for (const auto& c : {Case{10, 0, 0}, Case{30, 120, 0.25}, Case{150, 120, 1}, Case{-5, 120, 0}, Case{5, kNaN, 0}}) {
        const auto status = with<TavlenLiveStatus>([&](auto& t) {
            t.elapsedSeconds = c.elapsed;
            t.durationSeconds = c.duration;
        });
        EXPECT_EQ(status.progress(), c.progress) << c.elapsed << "/" << c.duration;
    }
    // NaN becomes 0 here, unlike the Orlenz volumes, where it becomes the upper limit.
    for (const auto& [given, stored] : {std::pair{1.5, 1.0}, {-0.5, 0.0}, {kNaN, 0.0}}) {
        EXPECT_EQ(TavlenLiveStatus::make(with<TavlenLiveStatus>([&](auto& t) { t.volume = given; })).volume, stored);
    }
    EXPECT_EQ(TavlenLiveStatus::make(with<TavlenLiveStatus>([](auto& t) { t.elapsedSeconds = -2; })).elapsedSeconds, 0);
}

// Apart from the stamp every key may be missing, and the record then equals a default one with the
// same time and PID.
TEST(PrellinLiveStatus, AStampedDocumentAloneReadsAsTheDefaults) {
    const auto status = decoded<vyra::PrellinLiveStatus>(stamped(Json::object()));
    EXPECT_EQ(status, with<vyra::PrellinLiveStatus>([](auto& p) {
                  p.timestamp = kNow;
                  p.senderPID = ::getpid();
              }));
    EXPECT_EQ(status.sessionModeRaw, "pomodoro25");
    EXPECT_EQ(status.remainingSeconds, 1500);
    EXPECT_EQ(status.progress(), 0);
    EXPECT_EQ(roundTrip(status), status);

    // The time without the sender's PID is not enough.
    EXPECT_FALSE(readable<vyra::PrellinLiveStatus>(Json{{"timestamp", host::iso8601::format(kNow)}}));
    EXPECT_FALSE(readable<vyra::PrellinLiveStatus>(stamped({{"lockedAppsCount", "3"}}))) << "present, wrong type";
    // Null counts as missing even for a field such as `isBreak`, which then keeps its default. A
    // present value of the wrong type, as above, fails the record.
    EXPECT_EQ(decoded<vyra::PrellinLiveStatus>(stamped({{"activeTaskTitle", nullptr}, {"isBreak", nullptr}})), status);
}

TEST(PrellinLiveStatus, PresentValuesAreBroughtIntoTheirLimits) {
    // Unlike the Kestrin and Orlenz records, this one applies its limits while decoding: 140
    // percent becomes 100, and a total of 0 becomes 1.
    const auto status = decoded<vyra::PrellinLiveStatus>(stamped({{"remainingSeconds", -30},
                                                                  {"totalSeconds", 0},
                                                                  {"focusScorePercent", 140},
                                                                  {"todayProductiveSeconds", -12.5},
                                                                  {"currentStreakDays", -2}}));
    EXPECT_EQ(status.remainingSeconds, 0);
    EXPECT_EQ(status.totalSeconds, 1);
    EXPECT_EQ(status.focusScorePercent, 100);
    EXPECT_EQ(status.todayProductiveSeconds, 0);
    EXPECT_EQ(status.currentStreakDays, 0);
    // `make` applies limits as well, and turns NaN seconds into 0.
    const auto built = vyra::PrellinLiveStatus::make(with<vyra::PrellinLiveStatus>([](auto& p) {
        p.focusScorePercent = -5;
        p.todayProductiveSeconds = kNaN;
    }));
    EXPECT_EQ(built.focusScorePercent, 0);
    EXPECT_EQ(built.todayProductiveSeconds, 0);

    struct Case {
        std::int64_t remaining;
        std::int64_t total;
        double progress;
    };
    // Progress is the elapsed share: (1500 - 300) / 1500 = 0.8. More remaining than the total
    // gives 0, and so does a negative total set without `make`.
    for (const auto& c : {Case{300, 1500, 0.8}, Case{0, 1500, 1}, Case{2000, 1500, 0}, Case{0, 1, 1}, Case{5, -3, 0}}) {
        const auto status = with<vyra::PrellinLiveStatus>([&](auto& p) {
            p.remainingSeconds = c.remaining;
            p.totalSeconds = c.total;
        });
        // 0.8 has no exact binary form, so this comparison allows a few units in the last place.
        EXPECT_DOUBLE_EQ(status.progress(), c.progress) << c.remaining << "/" << c.total;
    }
}

TEST(DunmarLiveStatus, DefaultsLimitsAndStrictFrames) {
    const auto bare = decoded<vyra::DunmarLiveStatus>(stamped(Json::object()));
    EXPECT_EQ(bare, with<vyra::DunmarLiveStatus>([](auto& d) {
                  d.timestamp = kNow;
                  d.senderPID = ::getpid();
              }));
    EXPECT_EQ(bare.dailyCapacityMinutes, 360);
    EXPECT_EQ(bare.nextBestTaskMinutes, 25);
    const auto json = host::parseJson(host::encodeJson(bare));
    EXPECT_FALSE(json.contains("miniPanelFrame"));
    EXPECT_FALSE(json.contains("studioWindowFrame"));

    const auto limited = decoded<vyra::DunmarLiveStatus>(
        stamped({{"dailyCapacityMinutes", 10}, {"nextBestTaskMinutes", 3}, {"overdueCount", -1}}));
    EXPECT_EQ(limited.dailyCapacityMinutes, 30);
    EXPECT_EQ(limited.nextBestTaskMinutes, 5);
    EXPECT_EQ(limited.overdueCount, 0);
    EXPECT_EQ(decoded<vyra::DunmarLiveStatus>(stamped({{"dailyCapacityMinutes", 480}})).dailyCapacityMinutes, 480);

    // The negative width shows that a frame is read without limits, although the other fields of
    // this record are limited on reading.
    const Json frame{{"x", 10}, {"y", 20}, {"width", -5}, {"height", 30}};
    const auto framed =
        decoded<vyra::DunmarLiveStatus>(stamped({{"miniPanelFrame", frame}, {"studioWindowFrame", nullptr}}));
    EXPECT_EQ(framed.miniPanelFrame->width, -5) << "read as written";
    EXPECT_EQ(framed.studioWindowFrame, std::nullopt);
    auto noHeight = frame;
    // The frame may be null or absent, but one that is present needs its height, or the whole
    // record is unreadable.
    noHeight.erase("height");
    EXPECT_FALSE(readable<vyra::DunmarLiveStatus>(stamped({{"miniPanelFrame", noHeight}})));

    // `make` raises the negative width to 0 and leaves position and height as they are. A NaN
    // width also becomes 0.
    const auto built = vyra::VyraScreenRect::make(vyra::VyraRectangle{10, 20, -5, 30});
    EXPECT_EQ(built.nsRect(), (vyra::VyraRectangle{10, 20, 0, 30}));
    EXPECT_EQ(vyra::VyraScreenRect::make(vyra::VyraScreenRect{0, 0, kNaN, 4}).width, 0);
}

}  // namespace
