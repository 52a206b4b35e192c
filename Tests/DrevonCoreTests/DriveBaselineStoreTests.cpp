/*
 * Feeds drive reports to a baseline store over a temporary folder and checks which baseline a
 * drive is compared with and when the file is written. Reports enter through evaluateAndSeed or
 * resetBaseline; the deltas come back, and loadAll shows what was stored under the drive key.
 * Order matters: the first call that sees a drive fixes its baseline, and later calls measure
 * against it until a reset replaces it. To prove that a call left the file alone, the tests
 * compare its text before and after.
 */
#include <gtest/gtest.h>

#include "DrevonCore/Services/DriveBaselineStore.hpp"
#include "DrevonCoreTests/Samples/DriveStoreSamples.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/TempDir.hpp"

namespace {

using drevon::DriveBaselineStore;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

const auto seededAt = samples::at("2026-11-01T08:00:00Z");
const auto laterAt = samples::at("2026-11-20T18:30:00Z");

// Rewrites the store's file in the compact form: the content stays the same, so a later save shows as a change
// of form.
void compactFile(const DriveBaselineStore& store) {
    writeFile(store.fileURL(), host::encodeJson(store.loadAll(), host::JsonStyle::compact));
}

TEST(DriveBaselineStore, SeedsNewDrivesOnceAndComparesLaterReportsWithTheirBaseline) {
    TempDir folder;
    DriveBaselineStore store(folder.path());
    const auto first = store.evaluateAndSeed({samples::drive("disk0", "S0"), samples::drive("disk2", "S2")}, seededAt);
    EXPECT_FALSE(first.writeError);
    ASSERT_EQ(first.value.size(), 2u);
    EXPECT_EQ(first.value.at("disk2").driveKey, "sn:S2");
    EXPECT_FALSE(first.value.at("disk2").hasAnyChange());
    EXPECT_EQ(store.loadAll().at("sn:S2").diskID, "disk2");

    // Same reports again: same deltas, file left alone.
    compactFile(store);
    // A save would bring back the pretty form, so equal text below means that nothing was saved,
    // not merely that the same data was.
    const auto compact = readFile(store.fileURL());
    const auto again = store.evaluateAndSeed({samples::drive("disk0", "S0"), samples::drive("disk2", "S2")}, laterAt);
    EXPECT_EQ(again.value, first.value);
    EXPECT_EQ(readFile(store.fileURL()), compact);

    // The drive degrades and is renumbered; its serial number still finds the baseline.
    auto worse = samples::drive("disk5", " S2\n");
    worse.mediaAndBadSectorCount = 12;
    worse.healthScore = 81;
    // The serial " S2\n" is trimmed to the key "sn:S2", so the baseline seeded under disk2 is
    // found, while the delta is filed under the new id, disk5.
    const auto later = store.evaluateAndSeed({worse}, laterAt);
    const auto& delta = later.value.at("disk5");
    EXPECT_EQ(delta.baselineCapturedAt, seededAt);
    EXPECT_EQ(delta.newBadSectors, 12);
    // The sample drive was seeded with a score of 97, so the delta is -16: a negative number means
    // worse health.
    EXPECT_EQ(delta.healthDelta, 81 - 97);
    EXPECT_EQ(readFile(store.fileURL()), compact);
}

TEST(DriveBaselineStore, DeltasAreKeyedByReportIdAndDrivesWithoutSerialByIdAndName) {
    TempDir folder;
    DriveBaselineStore store(folder.path());
    // Two disks reporting one serial number share a baseline; the second is compared with what the first seeded.
    auto twin = samples::drive("disk3", "SHARED");
    twin.pendingSectorCount = 4;
    // The order inside one call counts: disk1 seeds "sn:SHARED" with no pending sectors, then
    // disk3 is compared with that record, 4 - 0 = 4.
    const auto shared = store.evaluateAndSeed({samples::drive("disk1", "SHARED"), twin}, seededAt);
    ASSERT_EQ(shared.value.size(), 2u);
    EXPECT_EQ(shared.value.at("disk1").newPendingSectors, 0);
    EXPECT_EQ(shared.value.at("disk3").newPendingSectors, 4);

    const auto blank = samples::drive("disk4", "   ");
    EXPECT_FALSE(store.evaluateAndSeed({blank}, seededAt).writeError);
    // A serial of blanks trims to nothing, so the key falls back to the disk id and the display
    // name.
    const auto key = "dev:disk4:" + blank.displayName();
    EXPECT_EQ(store.loadAll().count(key), 1u);
    EXPECT_EQ(store.loadAll().size(), 2u);
}

TEST(DriveBaselineStore, ResetTakesTheCurrentStateAndAlwaysWrites) {
    TempDir folder;
    DriveBaselineStore store(folder.path());
    auto drive = samples::drive("disk0", "S0");
    EXPECT_FALSE(store.evaluateAndSeed({drive}, seededAt).writeError);
    drive.mediaAndBadSectorCount = 8;
    // Evaluating a known drive reports the difference, 8 - 0, but leaves the stored baseline as it
    // was.
    EXPECT_EQ(store.evaluateAndSeed({drive}, laterAt).value.at("disk0").newBadSectors, 8);

    compactFile(store);
    const auto reset = store.resetBaseline(drive, laterAt);
    EXPECT_FALSE(reset.writeError);
    // The delta is taken against the new baseline, that is, the drive against itself, so it shows
    // no change.
    EXPECT_FALSE(reset.value.hasAnyChange());
    EXPECT_EQ(reset.value.baselineCapturedAt, laterAt);
    EXPECT_EQ(store.loadAll().at("sn:S0").mediaAndBadSectorCount, 8u);

    const auto written = readFile(store.fileURL());
    // An hour later the counts equal the reset baseline, so neither the counts nor the capture
    // date are written anew.
    const auto after = store.evaluateAndSeed({drive}, laterAt + std::chrono::hours(1));
    EXPECT_EQ(after.value.at("disk0").newBadSectors, 0);
    EXPECT_EQ(readFile(store.fileURL()), written);

    // A drive never seen before gets its first baseline from a reset.
    EXPECT_FALSE(store.resetBaseline(samples::drive("disk9", "NEW"), laterAt).writeError);
    EXPECT_EQ(store.loadAll().size(), 2u);

    EXPECT_FALSE(store.clearAll());
    // Clearing removes the file itself instead of leaving an empty store in it.
    EXPECT_FALSE(std::filesystem::exists(store.fileURL()));
    EXPECT_TRUE(store.loadAll().empty());
}

}  // namespace
