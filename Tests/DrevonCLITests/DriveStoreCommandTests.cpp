// triage, baseline and label run as the whole program on a simulated machine, with a data folder kept
// between runs as a user's would be.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <chrono>
#include <string>
#include <vector>

#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"
#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"
#include "Support/TextOccurrences.hpp"
#include "VyraKit/Utilities/ShellQuoting.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramOptions;
using testsupport::ProgramRun;

// Runs the packaged drevon program against one simulated machine with three drives and checks its
// output, exit codes and the JSON stores it leaves behind. Each test owns a temporary data folder,
// handed to the program as XDG_DATA_HOME, so what one run stores is what the next run in the same
// test finds. Between runs the tests edit, replace or damage those stores directly, then read the
// effect from the next run. Most expectations therefore depend on the order of runs, often with a
// first run that seeds the store.
const std::string kMacMini = "mac-mini-usb-ssd-failing-hdd";

// GoogleTest builds a new fixture object for each test, so stores carry over between the runs of
// one test but not from one test to another.
class DriveStoreCommands : public ::testing::Test {
protected:
    // Builds fresh options for each run; the data folder is the one thing the runs of a test
    // share.
    ProgramRun drevon(const std::vector<std::string>& arguments) {
        ProgramOptions options = testsupport::onSimulatedMachine(kMacMini);
        options.environment["XDG_DATA_HOME"] = data_.path().string();
        return testsupport::runBundleProgram("MacOS/drevon", arguments, options);
    }

    // The machine's name is part of the path. An empty name gives the folder itself with a
    // trailing separator, which is how the tests list or remove the whole store folder.
    fs::path storeFile(const std::string& name) const {
        return data_ / "Brantovel/Drevon/Simulated machines" / kMacMini / name;
    }

    host::Json readStore(const std::string& name) const {
        return host::parseJson(testsupport::readFile(storeFile(name)));
    }
    void writeStore(const std::string& name, const host::Json& json) const {
        testsupport::writeFile(storeFile(name), json.dump());
    }

    // The stored baseline of a disk, changed by `change`.
    template <class Change>
    void changeBaseline(const std::string& diskID, Change change) {
        // Entries are keyed by a drive key, not by the disk's name, so they are searched by their
        // "diskID" field. If none matches, the store is written back with nothing changed and no
        // error.
        auto baselines = readStore("baselines.json");
        for (auto& [key, baseline] : baselines.items()) {
            if (baseline.at("diskID") == diskID) change(baseline);
        }
        writeStore("baselines.json", baselines);
    }

    // Store writes fail from here on (also for root): the data folder is a file.
    void breakDataFolder() const {
        fs::remove_all(storeFile(""));
        // Permission bits would not stop root, but no user can create a folder or file beneath a
        // path component that is a regular file.
        testsupport::writeFile(data_ / "Brantovel/Drevon", "");
    }

    testsupport::TempDir data_{"drevon-data"};
};

// Gives the whole line around the first match, without its newline, or "" when `part` is absent,
// so a search in the result then fails the expectation.
std::string lineWith(const std::string& text, const std::string& part) {
    const auto at = text.find(part);
    if (at == std::string::npos) return "";
    // On the first line rfind gives npos, and npos + 1 wraps to 0, the start of the text. On a
    // last line without a newline the length below is huge and substr cuts it at the end.
    const auto start = text.rfind('\n', at) + 1;
    return text.substr(start, text.find('\n', at) - start);
}

TEST_F(DriveStoreCommands, BaselineListingSeedsThenShowsDegradation) {
    // No baseline exists yet, so this run stores the present readings and compares them with
    // themselves: every change it shows is zero or "—".
    const auto first = drevon({"baseline"});
    EXPECT_EQ(first.exitCode, 0) << first.standardError;
    EXPECT_TRUE(first.standardOutput.starts_with("Drevon Per-Drive S.M.A.R.T. Degradation Watchdog Baselines "
                                                 "(3 drive(s))\n"))
        << first.standardOutput;
    EXPECT_EQ(testsupport::occurrences(first.standardOutput, " — OK (Stable) (since "), 3u);
    // Only the SSD reports what it wrote: the others' written data is "—", never "+0.00 GB".
    EXPECT_EQ(testsupport::occurrences(first.standardOutput, " | New Bad: +0 | New Kernel Err: +0 | Added TBW: +0.00 "
                                                             "GB\n"),
              1u);
    // Together with the one line counted above, this accounts for all three drives.
    EXPECT_EQ(testsupport::occurrences(first.standardOutput, " | New Bad: +0 | New Kernel Err: +0 | Added TBW: —\n"),
              2u);
    // A drive that reports no wear has no change of it either: "—", as status shows its wear.
    EXPECT_NE(first.standardOutput.find("[disk1] APPLE HDD HTS541010A9E662 — OK (Stable) (since "), std::string::npos);
    EXPECT_NE(first.standardOutput.find("\n    Δ Health: +0% | Δ Wear: — | New Bad: +0 | "), std::string::npos)
        << first.standardOutput;
    EXPECT_NE(first.standardOutput.find("\n    Δ Health: +0% | Δ Wear: +0% | New Bad: +0 | "), std::string::npos);

    // Health lost by 4 points is still stable; by 5 it is degradation.
    const auto seeded = readStore("baselines.json");
    // The drive's health on the simulated machine is fixed, so a loss is made by raising the
    // stored score: with 5 added to the baseline, the present score lies 5 below it and is shown
    // as "-5%".
    for (const auto& [lost, state] : std::vector<std::pair<int, std::string>>{{4, "OK (Stable)"},
                                                                               {5, "⚠ DEGRADATION DETECTED"}}) {
        SCOPED_TRACE(lost);
        // Both turns start from the seeded scores. Without this the second turn would add its 5 to
        // the 4 already there and test a loss of 9.
        writeStore("baselines.json", seeded);
        changeBaseline("disk0", [&](host::Json& baseline) {
            baseline["healthScore"] = baseline.at("healthScore").get<int>() + lost;
        });
        const auto later = drevon({"baseline"});
        const auto line = lineWith(later.standardOutput, "[disk0] ");
        EXPECT_NE(line.find(" — " + state + " (since "), std::string::npos) << line;
        EXPECT_NE(later.standardOutput.find("    Δ Health: -" + std::to_string(lost) + "% | "), std::string::npos);
    }
}

TEST_F(DriveStoreCommands, BaselineResetChoosesDrives) {
    // Seeds the store; changeBaseline needs an entry for disk1 to edit.
    ASSERT_EQ(drevon({"baseline"}).exitCode, 0);
    // With a stored count of 0, the bad sectors the drive already reports count as new since the
    // baseline.
    changeBaseline("disk1", [](host::Json& baseline) { baseline["mediaAndBadSectorCount"] = 0; });
    EXPECT_NE(lineWith(drevon({"baseline"}).standardOutput, "[disk1] ").find("DEGRADATION"), std::string::npos);

    const auto one = drevon({"baseline", "--reset", "/dev/disk1"});
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_TRUE(one.standardOutput.starts_with("✅ Baseline reset (acknowledged) for [disk1] ")) << one.standardOutput;
    // A single line of output means a single drive was reset, although the machine has three.
    EXPECT_EQ(testsupport::occurrences(one.standardOutput, "\n"), 1u);
    // The reset stored the present count in place of the 0, so the same readings are stable again.
    EXPECT_NE(lineWith(drevon({"baseline"}).standardOutput, "[disk1] ").find("OK (Stable)"), std::string::npos);

    // A reset without a target and one with "all" must both reach all three drives. The first
    // element spells out its type so that the loop can deduce the type of the braced second one.
    for (const std::vector<std::string>& all : {std::vector<std::string>{"baseline", "--reset"},
                                                {"baseline", "--reset", "all"}}) {
        EXPECT_EQ(testsupport::occurrences(drevon(all).standardOutput, "✅ Baseline reset (acknowledged) for ["), 3u);
    }
    const auto none = drevon({"baseline", "--reset", "disk99"});
    // An unknown drive is a mistake in the arguments and exits with 2; a store that can't be
    // written, in the next test, exits with 1.
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.standardOutput, "");
    EXPECT_EQ(none.standardError, "No disk named disk99\n");
}

TEST_F(DriveStoreCommands, BaselineStoreWriteFailuresAreReported) {
    breakDataFolder();
    const auto reset = drevon({"baseline", "--reset", "disk1"});
    EXPECT_EQ(reset.exitCode, 1);
    // No drive may be announced as reset before its baseline has really been stored.
    EXPECT_EQ(reset.standardOutput, "");
    EXPECT_TRUE(reset.standardError.starts_with("Baseline store error: ")) << reset.standardError;
}

TEST_F(DriveStoreCommands, LabelSetsMergesShowsAndClears) {
    EXPECT_TRUE(drevon({"label", "disk3"}).standardOutput.starts_with("No saved label for [disk3] "));

    // The raw device path /dev/rdisk3 names the same drive as plain disk3, and the answer uses the
    // short name.
    const auto saved = drevon({"label", "/dev/rdisk3", "--name", "Backup SSD", "--note", "Warranty 2027"});
    EXPECT_EQ(saved.exitCode, 0);
    EXPECT_TRUE(saved.standardOutput.starts_with("✅ Saved persistent serial-linked label for [disk3] "));

    // A location alone keeps the label and the notes.
    ASSERT_EQ(drevon({"label", "disk3", "--location", "Rear USB-A"}).exitCode, 0);
    const auto shown = drevon({"label", "disk3"}).standardOutput;
    EXPECT_NE(shown.find("\n  Label:    Backup SSD\n  Location: Rear USB-A\n  Notes:    Warranty 2027\n"),
              std::string::npos)
        << shown;
    // Another command reads the same label, so it is shown beyond the label command itself.
    EXPECT_NE(drevon({"status", "disk3"}).standardOutput.find(" [\"Backup SSD\"] ("), std::string::npos);

    // "--clear" wins over the valued options.
    const auto cleared = drevon({"label", "disk3", "--clear", "--name", "Other"});
    EXPECT_TRUE(cleared.standardOutput.starts_with("✅ Cleared persistent label & notes for [disk3] "));
    // Also shows that "Other", given beside --clear, was not saved.
    EXPECT_TRUE(drevon({"label", "disk3"}).standardOutput.starts_with("No saved label for [disk3] "));

    // An empty name on a note with nothing else removes the note.
    ASSERT_EQ(drevon({"label", "disk3", "--name", "Only"}).exitCode, 0);
    // The clearing above left no location or notes, so emptying the name leaves the entry with
    // nothing to keep.
    ASSERT_EQ(drevon({"label", "disk3", "--name", ""}).exitCode, 0);
    EXPECT_TRUE(drevon({"label", "disk3"}).standardOutput.starts_with("No saved label for [disk3] "));
}

TEST_F(DriveStoreCommands, LabelErrors) {
    // An option value counts as the target, so "x" is looked for as a drive.
    EXPECT_EQ(drevon({"label", "--name", "x"}).standardError, "No disk named x\n");
    const auto none = drevon({"label"});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.standardError, "Usage: drevon label <diskID> --name \"Label\" [--location \"Port\"] [--note "
                                  "\"Warranty\"] | --clear\n");
    const auto missing = drevon({"label", "/dev/disk9"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.standardError, "No disk named /dev/disk9\n");  // as it was typed

    // Comes last, because no store can be written in this test afterwards.
    breakDataFolder();
    const auto failed = drevon({"label", "disk3", "--name", "Lost"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.standardOutput, "");
    EXPECT_TRUE(failed.standardError.starts_with("Drive label store error: ")) << failed.standardError;
}

// What is found at a store's name but is not a regular file is never read or waited on: it is moved aside as
// damaged, and the store starts afresh.
TEST_F(DriveStoreCommands, StoreFilesThatAreNotRegularFilesAreMovedAsideUnread) {
    // Like drevon(), but with a time limit: the result is empty if the program has not ended
    // within 60 seconds, so a run stuck on a FIFO fails the test instead of hanging it.
    const auto label = [&](const std::string& name) {
        ProgramOptions options = testsupport::onSimulatedMachine(kMacMini);
        options.environment["XDG_DATA_HOME"] = data_.path().string();
        return testsupport::runBundleProgramWithin(std::chrono::seconds(60), "MacOS/drevon",
                                                   {"label", "disk3", "--name", name}, options);
    };
    const auto asideKinds = [&] {
        std::vector<fs::file_type> kinds;
        for (const auto& entry : fs::directory_iterator(storeFile(""))) {
            if (entry.path().filename().string().starts_with("drive_notes.json.corrupt-")) {
                // symlink_status looks at the entry itself; status would follow a link and report
                // the type of its target.
                kinds.push_back(entry.symlink_status().type());
            }
        }
        return kinds;
    };

    // A note of another drive, kept outside the data folder and linked in.
    ASSERT_EQ(label("Outside")->exitCode, 0);
    auto outsideNotes = readStore("drive_notes.json");
    // The file now holds two notes, disk3's own and the planted one. Had the next run merged it,
    // the new store would hold both keys instead of one.
    outsideNotes["planted-key"] = outsideNotes.begin().value();
    testsupport::TempDir outside;
    testsupport::writeFile(outside / "notes.json", outsideNotes.dump());
    // The name must be free, since create_symlink fails on an existing entry. The same goes for
    // mkfifo below.
    fs::remove(storeFile("drive_notes.json"));
    fs::create_symlink(outside / "notes.json", storeFile("drive_notes.json"));

    const auto linked = label("Inside");
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->exitCode, 0) << linked->standardError;
    EXPECT_EQ(readStore("drive_notes.json").size(), 1u);  // nothing of the linked file merged in
    // The link was moved, not followed: its target still has the exact bytes written above.
    EXPECT_EQ(testsupport::readFile(outside / "notes.json"), outsideNotes.dump());
    EXPECT_EQ(asideKinds(), std::vector{fs::file_type::symlink});

    // A FIFO without a writer would hold a plain read for ever.
    fs::remove(storeFile("drive_notes.json"));
    ASSERT_EQ(::mkfifo(storeFile("drive_notes.json").c_str(), 0600), 0);
    const auto fifo = label("Again");
    ASSERT_TRUE(fifo) << "label waited on the FIFO";
    EXPECT_EQ(fifo->exitCode, 0) << fifo->standardError;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(storeFile("drive_notes.json"))));
    // The link from the first half and the FIFO: the second move must not overwrite the first
    // copy.
    EXPECT_EQ(asideKinds().size(), 2u);
}

// The stored scan of the drive under `driveKey`, taken when it was still "disk7".
drevon::SurfaceScanRecord storedScan(const std::string& driveKey, std::int64_t badBlocks,
                                     std::chrono::system_clock::time_point at) {
    // Only the key, the bad block count and the time vary. The disk name matches none of the
    // machine's drives, so a scan can be matched to its drive only by the key.
    drevon::SurfaceScanRecord record;
    record.id = host::Uuid::random();
    record.driveKey = driveKey;
    record.diskID = "disk7";
    record.targetDisplayName = "rdisk7";
    // 256 MiB over 256 cells, or 1 MiB for each cell.
    record.scannedBytes = 256ULL << 20;
    record.completedCells = 256;
    record.badBlockCount = badBlocks;
    record.avgLatencyMs = 1;
    record.scannedAt = at;
    return record;
}

TEST_F(DriveStoreCommands, TriageLayoutAndJson) {
    const auto text = drevon({"triage"});
    EXPECT_EQ(text.exitCode, 0) << text.standardError;
    const auto lines = testsupport::linesOf(text.standardOutput);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Drevon 4-Pillar Root-Cause Fault Isolation (3 drive(s))");
    // Counts characters, not bytes: "─" takes three bytes in UTF-8, so the line's size would be
    // 252.
    EXPECT_EQ(testsupport::occurrences(lines[1], "─"), 84u);
    // Triage, too, stores baselines on its first run.
    EXPECT_TRUE(fs::exists(storeFile("baselines.json")));
    std::size_t pillars = 0;
    for (const auto& line : lines) {
        if (!line.starts_with("    • ")) continue;
        ++pillars;
        // Title brought to 19 characters, the score to 3, the severity to 8.
        const auto rest = line.substr(std::string("    • ").size());
        // A pillar nothing was read for shows no score or verdict, only what it lacked.
        if (rest.find("[NO DATA ]") != std::string::npos) {
            // Offsets are in bytes from the start of the title: 19 for the padded title, then the
            // blanks and the dash that stand where a score would.
            EXPECT_EQ(rest.find("    — [NO DATA ] — No evidence: "), 19u) << line;
            continue;
        }
        const auto bracket = rest.find("% [");
        ASSERT_NE(bracket, std::string::npos) << line;
        // "% [" is 3 characters and the severity 8, so with "% [" at 23 the closing bracket must
        // be at 34.
        EXPECT_EQ(rest.find("] — "), bracket + 3 + 8) << line;
        EXPECT_TRUE(line.find("[OK      ] — ") != std::string::npos || line.find("[WARNING ] — ") != std::string::npos ||
                    line.find("[CRITICAL] — ") != std::string::npos || line.find("[ADVISORY] — ") != std::string::npos)
            << line;
    }
    // Three drives with four pillars each; pillars without data count as well.
    EXPECT_EQ(pillars, 12u);
    // The safety rule gives the failing drive's own steps, the tool named by the path it ran from.
    const auto safety = text.standardOutput.find("\n  ⚠ SAFETY:  ");
    ASSERT_NE(safety, std::string::npos) << text.standardOutput;
    // Goes back to the nearest drive heading above the warning; + 2 skips the newline and the
    // bracket. For "\n[disk1]" found at 100, the name starts at 102, the "]" is at 107, and the 5
    // characters between are "disk1".
    const auto header = text.standardOutput.rfind("\n[", safety) + 2;
    const auto drive = text.standardOutput.substr(header, text.standardOutput.find(']', header) - header);
    const auto image = " /dev/" + drive + " " + drive + ".img " + drive + ".rescue.map";
    // The path depends on the computer the tests run on, so it is looked up rather than written
    // out; the bare word is expected where none is found.
    const auto ddrescue = vyra::shellWord(drevon::RescueToolsFound::withPelorinAnswer(false).ddrescue.value_or("ddrescue").string());
    // The search for the line's end starts at safety + 1 because the match itself begins with a
    // newline, which would give a length of 0.
    EXPECT_EQ(text.standardOutput.substr(safety, text.standardOutput.find('\n', safety + 1) - safety),
              "\n  ⚠ SAFETY:  DO NOT run fsck/First-Aid repair before cloning read-only with GNU ddrescue, fed with "
              "the mapfile of a surface scan (" + (fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon").string() +
                  " scan " + drive + " --mapfile-out " + drive + ".map, then " + ddrescue + " -d -m " + drive +
                  ".map" + image + ", then " + ddrescue + " -d -r3" + image + ")!");

    const auto json = drevon({"triage", "/dev/rdisk3", "--json"});
    const auto document = host::parseJson(json.standardOutput);
    EXPECT_FALSE(document.contains("kernelLogNotReadReason"));
    const auto& analyses = document.at("analyses");
    ASSERT_EQ(analyses.size(), 1u);
    EXPECT_EQ(analyses[0].at("driveID"), "disk3");
    EXPECT_EQ(analyses[0].at("pillars").size(), 4u);
    EXPECT_EQ(drevon({"triage", "disk99"}).standardError, "No disk named disk99\n");
}

TEST_F(DriveStoreCommands, TriageUsesTheNewestStoredScanOfTheDrive) {
    // Run only for the key that the program itself gives disk3, which the stored scans must carry.
    ASSERT_EQ(drevon({"baseline"}).exitCode, 0);
    std::string key;
    const auto baselines = readStore("baselines.json");
    for (const auto& [driveKey, baseline] : baselines.items()) {
        if (baseline.at("diskID") == "disk3") key = driveKey;
    }
    ASSERT_FALSE(key.empty());
    const auto now = std::chrono::system_clock::now();
    const auto clean = storedScan(key, 0, now);
    // A day older than the clean scan and with 40 bad blocks, so it would change the verdict if it
    // were used.
    const auto damaged = storedScan(key, 40, now - std::chrono::hours(24));
    // Replaces the whole scan history before each run, so no run sees the records of the one
    // before.
    const auto triageWith = [&](const std::vector<drevon::SurfaceScanRecord>& records) {
        testsupport::writeFile(storeFile("surface_scans.json"), host::encodeJson(records));
        const auto run = drevon({"triage", "disk3"});
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        return run.standardOutput;
    };
    const auto newestClean = triageWith({clean, damaged});
    EXPECT_EQ(newestClean, triageWith({clean}));
    // Shows that triage uses stored scans at all; if it ignored them, the equality above would
    // hold just the same.
    EXPECT_NE(newestClean, triageWith({damaged}));
    // Triage never writes the scan history.
    EXPECT_EQ(host::parseJson(testsupport::readFile(storeFile("surface_scans.json"))).size(), 1u);
}

// A damaged store starts empty: the user is told which file it was and where the damaged copy now lies,
// instead of finding labels or baselines gone.
TEST_F(DriveStoreCommands, ADamagedStoreIsNamedOnStandardError) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"drive_notes.json", {"label", "disk3", "--name", "Backup SSD"}},
        {"drive_notes.json", {"label", "disk3"}},  // only read
        {"baselines.json", {"status"}},
    };
    for (const auto& [name, arguments] : cases) {
        SCOPED_TRACE(name);
        // Each case meets a damaged file of its own.
        std::vector<fs::path> earlier;
        // In the first case nothing has run yet and the folder may not exist. The error code turns
        // that into an empty listing instead of an exception.
        std::error_code noFolder;
        for (fs::directory_iterator it(storeFile(""), noFolder), end; !noFolder && it != end; it.increment(noFolder)) {
            if (it->path().filename().string().starts_with(std::string(name) + ".corrupt-")) earlier.push_back(it->path());
        }
        // Removed only after the listing is done, so that the folder does not change while it is
        // being walked.
        for (const auto& path : earlier) fs::remove(path);
        // The JSON breaks off before its closing braces, so it can't be parsed.
        testsupport::writeFile(storeFile(name), "{\"disk3\": {\"customLabel\": 7");
        const auto run = drevon(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(storeFile(""))) {
            if (entry.path().filename().string().starts_with(std::string(name) + ".corrupt-")) kept.push_back(entry.path());
        }
        // Stops the test here on failure, because kept[0] is used below.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(testsupport::readFile(kept[0]), "{\"disk3\": {\"customLabel\": 7");
        EXPECT_EQ(run.standardError, "Damaged store: " + storeFile(name).string() +
                                         " could not be read and starts empty; the damaged copy was kept as " +
                                         kept[0].string() + "\n");
        // Told once: the next run finds the store whole.
        EXPECT_EQ(drevon(arguments).standardError, "");
    }
}

}  // namespace
