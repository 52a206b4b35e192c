/*
 * Checks what the drive stores have in common as files in one data folder: where they lie, when
 * the folder comes into being, how they are formatted, and what happens on damage, on a failed
 * write and on use by several instances or processes. Most of it runs through the baseline store,
 * with the label, history and scan stores joining in where their paths, reading or error results
 * matter. A store reads its file, applies the change and writes the result back, so a change made
 * elsewhere must be seen before the next write. Write errors travel beside the computed value
 * instead of replacing it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "DrevonCore/Services/DriveBaselineStore.hpp"
#include "DrevonCore/Services/DriveLabelStore.hpp"
#include "DrevonCore/Services/HealthHistoryStore.hpp"
#include "DrevonCore/Services/SurfaceScanHistoryStore.hpp"
#include "DrevonCoreTests/Samples/DriveStoreSamples.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

using drevon::DriveBaselineStore;
using drevon::DriveLabelStore;
using drevon::HealthHistoryStore;
using drevon::SurfaceScanHistoryStore;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

const auto seededAt = samples::at("2026-11-01T08:00:00Z");

TEST(DriveDataFolder, StoresFindItInApplicationSupportAndCreateItOnlyWhenWriting) {
    TempDir data;
    // Stores built without a folder resolve their place from this variable, which keeps the test
    // out of the user's own data.
    testsupport::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
    const auto folder = data.path() / "Brantovel" / "Drevon";
    EXPECT_EQ(drevon::driveDataFolder(), folder);

    DriveBaselineStore baselines;
    DriveLabelStore labels;
    HealthHistoryStore history(std::nullopt, 500);
    SurfaceScanHistoryStore scans(std::nullopt, 50);
    EXPECT_EQ(baselines.fileURL(), folder / "baselines.json");
    EXPECT_EQ(labels.fileURL(), folder / "drive_notes.json");
    EXPECT_EQ(history.fileURL(), folder / "history.json");
    EXPECT_EQ(scans.fileURL(), folder / "surface_scans.json");

    // From here to the folder check nothing may touch the disk: reading a missing file gives an
    // empty store, an empty list of reports has nothing to save, and clearing a store without a
    // file is no error.
    EXPECT_TRUE(baselines.loadAll().empty());
    EXPECT_TRUE(labels.loadAll().empty());
    EXPECT_TRUE(history.loadSnapshots().empty());
    EXPECT_TRUE(scans.loadRecords().empty());
    EXPECT_TRUE(baselines.evaluateAndSeed({}, seededAt).value.empty());
    EXPECT_TRUE(history.record({}, 300).value.empty());
    EXPECT_FALSE(baselines.clearAll());
    // The outer folder is checked, so not even the first level of the path may have been created.
    EXPECT_FALSE(std::filesystem::exists(data.path() / "Brantovel"));

    const auto seeded = baselines.evaluateAndSeed({samples::drive("disk0", "S1")}, seededAt);
    EXPECT_FALSE(seeded.writeError);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "baselines.json"));
}

// Whatever makes a file unreadable, the store starts empty, and the file is kept aside rather than overwritten.
// A damaged file is kept aside as soon as a store meets it, so the user hears of it when reading, not at a later save.
TEST(DriveDataFolder, UnreadableFileIsKeptAsideWhenMetWithAWarning) {
    // The samples fail at different depths: no JSON, JSON of the wrong shape, a record with a gap,
    // and a record that is complete except for the form of its date.
    const std::string baselineFiles[] = {
        "not JSON at all",
        "[]",
        // one record without its required "diskID"
        R"({"sn:S0": {"capturedAt": "2026-10-01T00:00:00Z", "driveKey": "sn:S0", "kernelErrorCount": 0,
            "mediaAndBadSectorCount": 0, "modelName": "M", "pendingSectorCount": 0, "reallocatedSectorCount": 0,
            "serialNumber": "S0", "unsafeShutdowns": 0}})",
        // a date with a fraction of a second
        R"({"sn:S0": {"capturedAt": "2026-10-01T00:00:00.250Z", "diskID": "disk0", "driveKey": "sn:S0",
            "kernelErrorCount": 0, "mediaAndBadSectorCount": 0, "modelName": "M", "pendingSectorCount": 0,
            "reallocatedSectorCount": 0, "serialNumber": "S0", "unsafeShutdowns": 0}})",
    };
    for (const auto& content : baselineFiles) {
        SCOPED_TRACE(content);
        TempDir folder;
        // The log folder lies inside the store's folder, but its name does not begin with the
        // prefix searched for below, so it is not counted as a file set aside.
        const auto logger = samples::loggerIn(folder / "logs");
        DriveBaselineStore store(folder.path(), logger);
        writeFile(store.fileURL(), content);

        EXPECT_TRUE(store.loadAll().empty());
        // The damaged file is moved as part of loading, before any save, and its content is
        // unchanged under the new name.
        EXPECT_FALSE(std::filesystem::exists(store.fileURL()));
        const auto aside = samples::filesStartingWith(folder.path(), "baselines.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), content);
        const auto warnings = samples::warningsOf(*logger);
        ASSERT_EQ(warnings.size(), 1u);
        // The warning names the file set aside, so the user can find it.
        EXPECT_NE(warnings[0].find(aside[0].filename().string()), std::string::npos);

        // Told once: the next save starts from the empty store.
        const auto result = store.evaluateAndSeed({samples::drive("disk1", "S1")}, seededAt);
        EXPECT_FALSE(result.writeError);
        // With the damaged data out of the way the drive counts as new and is compared with the
        // baseline it has just seeded.
        EXPECT_EQ(result.value.at("disk1").newBadSectors, 0);
        EXPECT_EQ(store.loadAll().size(), 1u);
        // Still one file and one warning: the save and the second load met a readable file.
        EXPECT_EQ(samples::filesStartingWith(folder.path(), "baselines.json.corrupt-").size(), 1u);
        EXPECT_EQ(samples::warningsOf(*logger).size(), 1u);
    }

    TempDir folder;
    HealthHistoryStore history(folder.path(), 500, host::SystemClock::shared(), samples::loggerIn(folder / "logs"));
    // The history is a list, so here an object is the wrong shape, just as a list was for the
    // baselines.
    writeFile(history.fileURL(), "{}");
    EXPECT_TRUE(history.loadSnapshots().empty());
    // The first reading has already moved the damaged file away, so recording starts a new history
    // with one entry.
    EXPECT_EQ(history.record({samples::drive("disk1", "S1")}, 300).value.size(), 1u);
    EXPECT_EQ(history.loadSnapshots().size(), 1u);
    EXPECT_EQ(samples::filesStartingWith(folder.path(), "history.json.corrupt-").size(), 1u);
}

TEST(DriveDataFolder, FilesArePrettyWithSortedKeysAndWholeSecondDates) {
    TempDir folder;
    DriveBaselineStore store(folder.path());
    const auto withFraction = seededAt + std::chrono::milliseconds(750);
    EXPECT_FALSE(store.resetBaseline(samples::drive("disk0", "S1"), withFraction).writeError);

    // The 750 ms are cut off on writing, so the date reads back as 08:00:00. A fraction must not
    // reach the file, because such a date makes it unreadable, as the test above shows.
    EXPECT_EQ(store.loadAll().at("sn:S1").capturedAt, seededAt);
    const auto text = readFile(store.fileURL());
    // Encoding the loaded content again must give the same text to the byte, which pins the layout
    // as well as the data.
    EXPECT_EQ(text, host::encodeJson(store.loadAll(), host::JsonStyle::pretty));
    EXPECT_NE(text.find("\"2026-11-01T08:00:00Z\""), std::string::npos) << text;
    EXPECT_LT(text.find("\"capturedAt\""), text.find("\"diskID\""));
    EXPECT_LT(text.find("\"diskID\""), text.find("\"driveKey\""));
}

TEST(DriveDataFolder, FailedWriteIsReportedWhileTheComputedValueIsReturned) {
    TempDir folder;
    DriveBaselineStore store(folder.path());
    // A good baseline has to be on disk first, so that the failed write has something it could
    // damage.
    ASSERT_FALSE(store.resetBaseline(samples::drive("disk0", "S1"), seededAt).writeError);
    const auto before = readFile(store.fileURL());

    // A value with no JSON form: nothing is written.
    auto broken = samples::drive("disk0", "S1");
    // JSON has no notation for NaN, so the failure arises while encoding.
    broken.totalBytesWritten = std::numeric_limits<double>::quiet_NaN();
    const auto reset = store.resetBaseline(broken, seededAt + std::chrono::hours(1));
    EXPECT_TRUE(reset.writeError);
    // The caller still gets the delta against the new baseline, though the file keeps the old one.
    EXPECT_EQ(reset.value.baselineCapturedAt, seededAt + std::chrono::hours(1));
    EXPECT_EQ(readFile(store.fileURL()), before);

    // A folder that cannot be created, even by root: its parent is a file.
    writeFile(folder / "plain-file", "");
    DriveLabelStore labels(folder / "plain-file" / "Drevon");
    const auto saved = labels.saveNote("sn:S1", "Backup", "", "", seededAt);
    ASSERT_TRUE(saved.writeError);
    // The message carries the path, so the user can tell which place could not be written.
    EXPECT_NE(saved.writeError->find("plain-file"), std::string::npos) << *saved.writeError;
    EXPECT_EQ(saved.value.at("sn:S1").customLabel, "Backup");
}

TEST(DriveDataFolder, InstancesOverOneFolderSeeEachOthersChanges) {
    TempDir folder;
    DriveLabelStore first(folder.path());
    DriveLabelStore second(folder.path());
    EXPECT_FALSE(first.saveNote("sn:S1", "Backup", "", "", seededAt).writeError);
    EXPECT_EQ(second.loadAll().at("sn:S1").customLabel, "Backup");
    EXPECT_FALSE(second.removeNote("sn:S1").writeError);
    // The first instance saved the note itself, so an empty answer shows that it reads the file
    // again and does not rely on what it last wrote.
    EXPECT_TRUE(first.loadAll().empty());
}

// The studio and `drevon` seed baselines at the same moment: each must keep the other's drives.
TEST(DriveDataFolder, TwoProcessesChangingOneStoreKeepBothChanges) {
    TempDir folder;
    constexpr int drivesPerProcess = 15;
    // The pipe is a starting gate: no byte is ever sent, and the children wait in read until the
    // last writing end is closed.
    int startPipe[2];
    ASSERT_EQ(pipe(startPipe), 0);

    pid_t children[2];
    for (int child = 0; child < 2; ++child) {
        children[child] = fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            // The child inherited this end too. Left open, it would keep the pipe alive, and read
            // would wait forever.
            close(startPipe[1]);
            char go;
            if (read(startPipe[0], &go, 1) != 0) _exit(3);  // released together when the pipe closes
            // Opened after the fork, so the two processes share nothing but the folder.
            DriveBaselineStore store(folder.path());
            for (int n = 0; n < drivesPerProcess; ++n) {
                // Serials run from P0-0 to P1-14 and differ between the processes, while the disk
                // ids overlap; a record missing at the end is therefore a lost change, not a
                // shared key.
                const auto serial = "P" + std::to_string(child) + "-" + std::to_string(n);
                // Saving drive by drive makes 15 separate read-and-write rounds per process, which
                // gives the two many chances to collide.
                if (store.evaluateAndSeed({samples::drive("disk" + std::to_string(n), serial)}, seededAt).writeError) {
                    _exit(2);
                }
            }
            // _exit ends the child on the spot. Returning would run the rest of the test in the
            // child as well, including the removal of the shared folder.
            _exit(0);
        }
    }
    close(startPipe[0]);
    // Closing the parent's writing end opens the gate for both children.
    close(startPipe[1]);
    for (const auto child : children) {
        int status = 0;
        // Both children must have ended before the records are counted. Status 2 stands for a
        // failed write and 3 for a failed wait at the gate.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // 2 * 15 = 30 records; had one process written over the other's change, there would be fewer.
    EXPECT_EQ(DriveBaselineStore(folder.path()).loadAll().size(), 2u * drivesPerProcess);
}

}  // namespace
