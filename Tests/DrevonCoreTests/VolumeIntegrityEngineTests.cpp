/*
 * Checks VolumeIntegrityEngine without running a disk utility or reading a drive: lambdas handed
 * in as collaborators stand in for the tool, the NVMe readings and the benchmark. The verification
 * tests either send a target through verifyVolume and a recording runner, or hand finished tool
 * text straight to the static parseVerifyOutput, and then compare verdict, issues and the English
 * and Turkish summaries. The thermal tests run a scripted benchmark on a manual clock, which makes
 * the number of temperature readings exact. Each rig's lambdas point back into the rig, so a rig
 * must stay in place and outlive the engine that uses it.
 */
#include <gtest/gtest.h>

#include <deque>

#include "DrevonCore/Engine/VolumeIntegrityEngine.hpp"
#include "Support/TempDir.hpp"

namespace {

using drevon::NVMeExtendedTelemetry;
using drevon::VolumeIntegrityEngine;
using Temps = std::vector<std::optional<std::int64_t>>;

// Builds the result a finished tool run would give. The texts are copied in through iterators
// because the result holds its two streams as containers of their own, not as strings.
vyra::VyraProcessResult toolAnswer(std::int32_t exitCode, const std::string& out, const std::string& err = "") {
    vyra::VyraProcessResult result;
    result.exitCode = exitCode;
    result.stdout.assign(out.begin(), out.end());
    result.stderr.assign(err.begin(), err.end());
    return result;
}

// Order matters here: members are initialised as declared, and the engine's initialiser reads bin,
// so engine has to come last. The runner lambda captures this, so a copied or moved rig would go
// on recording into the calls of the old one.
struct VerifyRig {
    testsupport::TempDir bin;
    std::vector<std::vector<std::string>> calls;
    VolumeIntegrityEngine engine;

    explicit VerifyRig(std::function<vyra::VyraProcessResult()> answer, bool executable = true)
        : engine(VolumeIntegrityEngine::Collaborators{
              {}, {}, bin / "diskutil",
              [this, answer](const std::vector<std::string>& arguments) {
                  // Recorded before answering, so a call still shows up in calls when the answer
                  // throws.
                  calls.push_back(arguments);
                  return answer();
              }}) {
        // The file appears after the engine has been built, so these tests count on the engine
        // looking for the tool when verifyVolume runs, not when it is constructed. The script's
        // content has no effect, as the runner lambda answers in its place.
        testsupport::writeFile(bin / "diskutil", "#!/bin/sh\n");
        // Without this step the file exists but is not marked executable, which is how a test gets
        // an unusable tool.
        if (executable) std::filesystem::permissions(bin / "diskutil", std::filesystem::perms::owner_all);
    }
};

TEST(VolumeIntegrityEngine, VerifyRunsTheToolOnTheTrimmedTargetAndJoinsItsOutput) {
    // The success phrase is on standard output and an unrelated note on standard error, so the
    // joined text shows where each stream ends up.
    VerifyRig rig([] { return toolAnswer(0, "Checking disk3s1\nThe volume Data appears to be OK.\n", "note\n"); });
    const auto report = rig.engine.verifyVolume("  disk3s1 \n", "Data");
    ASSERT_EQ(rig.calls.size(), 1u);
    // The blanks and the line break around the identifier must be gone before the tool sees it: "
    // disk3s1 \n" is passed on as "disk3s1".
    EXPECT_EQ(rig.calls[0], (std::vector<std::string>{"verifyVolume", "disk3s1"}));
    EXPECT_EQ(report.targetIdentifier, "disk3s1");
    EXPECT_TRUE(report.passed);
    // Standard output comes first, then a line break, then standard error. Since the first stream
    // already ends in a line break, the join leaves an empty line before "note".
    EXPECT_EQ(report.rawOutput, "Checking disk3s1\nThe volume Data appears to be OK.\n\nnote\n");
    // The runner answers at once, so this expects the reported time of a completed run to have a
    // floor of 0.01 s instead of coming out as nearly nothing.
    EXPECT_GE(report.elapsedSeconds, 0.01);

    // A tool that cannot be started checked nothing.
    VerifyRig failing([]() -> vyra::VyraProcessResult { throw std::runtime_error("cannot start"); });
    // The runner's exception must not leave verifyVolume: it becomes a report with exit code -1,
    // and its what() text goes in parentheses into the reason and both summaries.
    const auto failed = failing.engine.verifyVolume("disk3s1", "Data");
    EXPECT_FALSE(failed.passed);
    EXPECT_EQ(failed.exitCode, -1);
    EXPECT_EQ(failed.notCheckedReason, "diskutil could not be started (cannot start)");
    EXPECT_EQ(failed.summaryEN, "Not checked: diskutil could not be started (cannot start).");
    EXPECT_EQ(failed.summaryTR, "Kontrol edilmedi: diskutil başlatılamadı (cannot start).");
}

TEST(VolumeIntegrityEngine, VerifyWithoutTargetOrToolReportsTheToolUnavailable) {
    // The canned answer would count as a pass if it were used, so a failed report shows that the
    // engine stopped before asking the tool.
    VerifyRig blank([] { return toolAnswer(0, "appears to be OK"); });
    VerifyRig noTool([] { return toolAnswer(0, "appears to be OK"); }, false);
    // Both calls finish before the loop body starts, and the braced list keeps the two reports
    // alive for the whole loop. A target that is blank after trimming and a tool that cannot be
    // executed must give the same report.
    for (const auto& report : {blank.engine.verifyVolume(" \n", "Data"), noTool.engine.verifyVolume("disk3s1", "Data")}) {
        EXPECT_FALSE(report.passed);
        EXPECT_EQ(report.exitCode, -1);
        EXPECT_EQ(report.summaryEN, "Unable to invoke the diskutil verification utility.");
        EXPECT_EQ(report.detectedIssues, std::vector<std::string>{"diskutil unavailable"});
        EXPECT_EQ(report.rawOutput, "");
        // Exactly zero, unlike the 0.01 s floor of a run that took place, because nothing was
        // started.
        EXPECT_EQ(report.elapsedSeconds, 0);
        EXPECT_TRUE(report.wasNotChecked());
    }
    // Neither rig's runner was reached, so both refusals happen before any tool call.
    EXPECT_TRUE(blank.calls.empty());
    EXPECT_TRUE(noTool.calls.empty());
}

// Covers how three signals combine. Exit code 0 passes when the success phrase is there, even
// beside a warning, or when no problem line was found; a problem line without the phrase fails
// despite exit code 0; exit code 1 fails even if no line looks like a problem.
TEST(VolumeIntegrityEngine, ParseVerifyOutputDecidesFromExitCodeProblemsAndSuccessPhrase) {
    struct Case {
        const char* name;
        std::int32_t exitCode;
        std::string output;
        bool passed;
        std::vector<std::string> issues;
        std::string summaryEN;
    };
    const std::string clean = "Filesystem structure on Data passed verification with zero errors.";
    // Issues are trimmed and repeats are dropped by exact text. In "repeats listed once" the
    // carriage return is stripped, so the first and third lines are equal, while the lower-case
    // second line stays separate: three lines give 2 issues. The success phrase, in contrast, is
    // matched regardless of case.
    const Case cases[] = {
        {"clean run", 0, "Checking\nThe volume Data APPEARS TO BE ok.", true, {}, clean},
        {"warning beside success", 0, "warning: live check\nThe volume appears to be OK.", true,
         {"warning: live check"}, clean},
        {"quiet success", 0, "Checked.", true, {}, clean},
        {"error without success", 0, "  error: bad inode  \n", false, {"error: bad inode"},
         "Filesystem verification detected 1 issue(s) on Data. Back up important data before repairing."},
        {"repeats listed once", 1, "Missing extent\r\nmissing extent\nMissing extent\n", false,
         {"Missing extent", "missing extent"},
         "Filesystem verification detected 2 issue(s) on Data. Back up important data before repairing."},
        {"non-zero exit alone", 1, "done\n", false, {},
         "Filesystem check exited with status 1. Inspect the log details below."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = VolumeIntegrityEngine::parseVerifyOutput("disk3s1", "Data", c.exitCode, c.output, 2.5);
        EXPECT_EQ(report.passed, c.passed);
        EXPECT_EQ(report.detectedIssues, c.issues);
        EXPECT_EQ(report.summaryEN, c.summaryEN);
        // The log is kept exactly as it came in, with the blanks and carriage returns that are
        // removed from the issues.
        EXPECT_EQ(report.rawOutput, c.output);
        EXPECT_EQ(report.exitCode, c.exitCode);
        EXPECT_EQ(report.elapsedSeconds, 2.5);
    }
    // The Turkish summary is built from the same count and volume name as the English one; a
    // single error line gives 1.
    EXPECT_EQ(VolumeIntegrityEngine::parseVerifyOutput("disk3s1", "Data", 0, "error: x", 1).summaryTR,
              "Data üzerinde 1 dosya sistemi sorunu tespit edildi. Onarmadan önce önemli verilerinizi yedekleyin.");
}

// A check that never looked at the volume is "not checked" with the tool's reason: no failure, no finding.
TEST(VolumeIntegrityEngine, ParseVerifyOutputTellsACheckThatCouldNotRunFromOneThatFoundProblems) {
    // An empty notCheckedReason marks a case in which the checker did look and found damage;
    // reasonTR is not compared then.
    struct Case {
        std::string output;
        std::optional<std::string> notCheckedReason;
        std::string reasonTR;  // the reason in the Turkish summary
    };
    // Ordinary opening lines of a run. Put before some of the cases, they show that the reason is
    // found further down in the log and not just on its first line.
    const std::string started = "Started file system verification on disk2s1 (Data)\nVerifying file system\n";
    // For a "The volume … could not be checked: " line the reason is what follows the colon, while
    // sentences of another form, such as the Btrfs and exFAT ones, are kept whole. The closing
    // full stop is dropped either way. In the Turkish reason, device names, numbers and text
    // quoted from a checker stay as they are: "did not finish within 21 s" becomes "21 sn içinde
    // bitmedi".
    const Case cases[] = {
        {started + "fsck.ext4: Operation not permitted while trying to open /dev/vda\n"
                   "The volume Data could not be verified completely.\n"
                   "The volume Data could not be checked: /dev/vda could not be opened: the system refused the device.\n",
         "/dev/vda could not be opened: the system refused the device", "/dev/vda açılamadı: sistem aygıtı reddetti"},
        {"The volume Data could not be checked: /dev/sdb1 could not be opened: permission denied; run as root or as "
         "a member of the disk group.\n",
         "/dev/sdb1 could not be opened: permission denied; run as root or as a member of the disk group",
         "/dev/sdb1 açılamadı: izin verilmedi; root olarak veya disk grubunun bir üyesi olarak çalıştırın"},
        {"The volume Data could not be checked: the volume is mounted and in use.\n", "the volume is mounted and in use",
         "birim bağlı ve kullanımda"},
        {"The volume Data could not be checked: the checker stopped with exit code 8.\n",
         "the checker stopped with exit code 8", "denetleyici 8 çıkış koduyla durdu"},
        {"Verification of Btrfs volumes is not available: there is no read-only checker for btrfs.\n",
         "Verification of Btrfs volumes is not available: there is no read-only checker for btrfs",
         "Btrfs birimleri doğrulanamıyor: btrfs için salt-okunur denetleyici yok"},
        {"Verification of exFAT volumes needs fsck.exfat, which is not installed.\n",
         "Verification of exFAT volumes needs fsck.exfat, which is not installed",
         "exFAT birimlerinin doğrulanması için fsck.exfat gerekiyor, ancak kurulu değil"},
        {"The file system check could not be started: No such file or directory\n",
         "The file system check could not be started: No such file or directory",
         "Dosya sistemi denetimi başlatılamadı: No such file or directory"},
        {"The volume disk4s2 could not be checked: no file system recognised.\n", "no file system recognised",
         "tanınan bir dosya sistemi yok"},
        {"The volume disk4 could not be checked: disk4 holds a GPT partition table, not a file system; verify its "
         "partitions: disk4s1 (archive, Linux ext4), disk4s2.\n",
         "disk4 holds a GPT partition table, not a file system; verify its partitions: disk4s1 (archive, Linux ext4), "
         "disk4s2",
         "disk4 bir dosya sistemi değil, GPT bölüm tablosu içeriyor; bölümlerini doğrulayın: disk4s1 (archive, Linux "
         "ext4), disk4s2"},
        {"The volume Data could not be checked: fsck.fat did not finish within 21 s.\n",
         "fsck.fat did not finish within 21 s", "fsck.fat 21 sn içinde bitmedi"},
        {"The volume Data could not be checked: fsck.exfat counted 2 folders and 33 files where the folders read hold "
         "3 and 66, so part of the volume went unchecked.\n",
         "fsck.exfat counted 2 folders and 33 files where the folders read hold 3 and 66, so part of the volume went "
         "unchecked",
         "fsck.exfat 2 klasör ve 33 dosya saydı, okunan klasörlerde ise 3 ve 66 var; birimin bir kısmı denetlenmedi"},
        // A reason of another shape is shown as the tool gave it.
        {"The volume Data could not be checked: x.\n", "x", "x"},
        // A medium that failed a read: what the checker said of the file system before it stopped is no finding,
        // and no repair is advised.
        {started + "Error reading block 1291 (Input/output error) while reading directory block.  Ignore error? no\n"
                   "worn: ********** WARNING: Filesystem still has errors **********\n"
                   "The volume Data could not be checked: the medium could not be read (Error reading block 1291 "
                   "(Input/output error) while reading directory block.  Ignore error? no); a repair would write to "
                   "the failing medium, so copy what can still be read first.\n",
         "the medium could not be read (Error reading block 1291 (Input/output error) while reading directory block.  "
         "Ignore error? no); a repair would write to the failing medium, so copy what can still be read first",
         "ortam okunamadı (Error reading block 1291 (Input/output error) while reading directory block.  Ignore "
         "error? no); onarım arızalı ortama yazacağı için önce hâlâ okunabilenleri kopyalayın"},
        {"The volume Data could not be checked: Data is mounted read-write, and a full check needs it unmounted or "
         "mounted read-only; the file system itself records no errors (state: clean).\n",
         "Data is mounted read-write, and a full check needs it unmounted or mounted read-only; the file system "
         "itself records no errors (state: clean)",
         "Data okuma-yazma bağlı ve tam denetim için ayrılması ya da salt-okunur bağlanması gerekiyor; dosya sistemi "
         "kendisi hata kaydetmemiş (durum: clean)"},
        // A reason inside a reason is said in Turkish too.
        {"The volume Data could not be checked: Data is mounted read-write, and a full check needs it unmounted or "
         "mounted read-only; its recorded state could not be read either: /dev/loop3 could not be opened: "
         "permission denied; run as root.\n",
         "Data is mounted read-write, and a full check needs it unmounted or mounted read-only; its recorded state "
         "could not be read either: /dev/loop3 could not be opened: permission denied; run as root",
         "Data okuma-yazma bağlı ve tam denetim için ayrılması ya da salt-okunur bağlanması gerekiyor; kayıtlı "
         "durumu da okunamadı: /dev/loop3 açılamadı: izin verilmedi; root olarak çalıştırın"},
        {"The volume Data could not be checked: e2fsck stopped with exit code 8 (e2fsck: Bad magic number (x)).\n",
         "e2fsck stopped with exit code 8 (e2fsck: Bad magic number (x))",
         "e2fsck 8 çıkış koduyla durdu (e2fsck: Bad magic number (x))"},
        // The checker ran and found damage: that is a finding, whatever else the log says.
        {started + "Inode 12 has illegal block(s).\nThe volume Data was found corrupt and needs to be repaired.\n"
                   "Error: File system verify or repair failed.\n",
         std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // Exit code 1 in every case: the code alone cannot tell a check that did not run from one
        // that found damage, so the text has to decide.
        const auto report = VolumeIntegrityEngine::parseVerifyOutput("disk2s1", "Data", 1, c.output, 1);
        EXPECT_FALSE(report.passed);
        EXPECT_EQ(report.notCheckedReason, c.notCheckedReason);
        // The lines below dereference the reason, so the finding case has to leave the loop body
        // here.
        if (!c.notCheckedReason) {
            EXPECT_FALSE(report.detectedIssues.empty());
            continue;
        }
        // Lines such as "Operation not permitted" or "Filesystem still has errors" must not turn
        // into issues once the check counts as not done.
        EXPECT_TRUE(report.detectedIssues.empty());
        // The summary adds its own full stop, which is why the reason has to come without one;
        // otherwise the sentence would end in two.
        EXPECT_EQ(report.summaryEN, "Not checked: " + *c.notCheckedReason + ".");
        EXPECT_EQ(report.summaryTR, "Kontrol edilmedi: " + c.reasonTR + ".");
    }
    // A tool that says it could not check but still exits 0 passed.
    EXPECT_TRUE(VolumeIntegrityEngine::parseVerifyOutput("d", "Data", 0, "The volume Data could not be checked: x\n", 1)
                    .passed);
}

// A pass vouches only for what was read: what the disk utility says it left unread is named with it.
TEST(VolumeIntegrityEngine, APassNamesWhatWasLeftUnread) {
    // The "Not read:" line follows the success phrase and exit code 0, so it limits the pass
    // without undoing it.
    const auto report = VolumeIntegrityEngine::parseVerifyOutput(
        "disk4", "worn", 0,
        "The volume worn appears to be OK.\nNot read: the inode tables past the inodes in use (4085 inodes, 1022 "
        "KiB).\n",
        1);
    EXPECT_TRUE(report.passed);
    // The tool's sentence is appended to the usual success summary, and the Turkish one carries
    // the same figures, 4085 and 1022.
    EXPECT_EQ(report.summaryEN, "Filesystem structure on worn passed verification with zero errors. Not read: the "
                                "inode tables past the inodes in use (4085 inodes, 1022 KiB).");
    EXPECT_EQ(report.summaryTR, "worn üzerindeki dosya sistemi yapısı hatasız olarak doğrulandı. Okunmadı: "
                                "kullanımdaki düğümlerin ötesindeki düğüm tabloları (4085 düğüm, 1022 KiB).");
}

// A failed check lists the checker's problems, not the verdict that repeats them, and names the repair the tool
// gives in both languages.
TEST(VolumeIntegrityEngine, AFailedCheckListsTheCheckersProblemsAndNamesTheRepair) {
    // The log mixes two real problems with progress lines, the verdict, a repair command and a
    // closing error. Only the two "error:" lines about inodes may be counted, so the verdict and
    // the closing "Error: File system verify or repair failed." have to be left out.
    const std::string output =
        "Started file system verification on disk4 (scratch)\nVerifying file system\nPerforming e2fsck -n -f "
        "/dev/loop4\nPass 4: Checking reference counts\nerror: Inode 12 ref count is 5, should be 1.\n"
        "error: Entry 'f' in / (2) has deleted/unused inode 13.\n"
        "The volume scratch was found corrupt and needs to be repaired.\nRepair command: e2fsck -f /dev/loop4\n"
        "File system check exit code is 4.\nFinished file system verification on disk4 (scratch)\n\n"
        "Error: File system verify or repair failed.\n";
    const auto report = VolumeIntegrityEngine::parseVerifyOutput("disk4", "scratch", 1, output, 1);
    EXPECT_FALSE(report.passed);
    EXPECT_FALSE(report.wasNotChecked());
    EXPECT_EQ(report.detectedIssues, (std::vector<std::string>{"error: Inode 12 ref count is 5, should be 1.",
                                                                "error: Entry 'f' in / (2) has deleted/unused inode 13."}));
    // The command is copied from the "Repair command:" line and put after the advice to back up,
    // so that the backup is named before the repair.
    EXPECT_EQ(report.summaryEN, "Filesystem verification detected 2 issue(s) on scratch. Back up important data before "
                                "repairing. Then unmount it and run: e2fsck -f /dev/loop4");
    EXPECT_EQ(report.summaryTR, "scratch üzerinde 2 dosya sistemi sorunu tespit edildi. Onarmadan önce önemli "
                                "verilerinizi yedekleyin. Ardından birimi ayırın ve şunu çalıştırın: e2fsck -f "
                                "/dev/loop4");

    // With no problem of the checker's own, the verdict is the problem the tool reported.
    const auto verdictOnly = VolumeIntegrityEngine::parseVerifyOutput(
        "disk1s2", "Archive", 1,
        "The volume Archive was found corrupt and needs to be repaired.\nError: -69845: File system verify or repair "
        "failed\n",
        1);
    // With no checker problems to list, both the corrupt verdict and the "Error: -69845" line
    // count, which makes 2. No repair command was given, so the summary stops after the backup
    // advice.
    EXPECT_EQ(verdictOnly.detectedIssues.size(), 2u);
    EXPECT_EQ(verdictOnly.summaryEN,
              "Filesystem verification detected 2 issue(s) on Archive. Back up important data before repairing.");
}

// The benchmark reports three times; only the middle report comes 1.3 s after the start.
struct ThermalRig {
    host::ManualClock clock;
    // An empty entry means that the drive is absent from that one reading.
    std::deque<std::optional<std::int64_t>> disk4;  // the tested drive's readings, in order
    // Counts calls to the NVMe reader, including those made after the scripted readings have run
    // out.
    int reads = 0;

    explicit ThermalRig(const Temps& readings) : disk4(readings.begin(), readings.end()) {}

    // The engine gets lambdas holding this and a pointer to clock, so the rig has to outlive it.
    // Readings and time stay in the rig and are used up by the run, which is why each case needs a
    // fresh rig.
    VolumeIntegrityEngine engine() {
        auto nvme = [this] {
            ++reads;
            std::vector<NVMeExtendedTelemetry> records(1);
            // At 90 degrees this record would change the peak and the throttling verdict if the
            // engine took the first or the hottest record instead of matching the name.
            records[0].bsdName = "disk2";  // another drive, listed first and always hot
            records[0].compositeTempCelsius = 90;
            if (!disk4.empty()) {
                // For an empty entry no disk4 record is added, but the entry is still removed
                // below, so the next call moves on to the next reading.
                if (const auto reading = disk4.front()) {
                    records.emplace_back();
                    records.back().bsdName = "disk4";
                    records.back().compositeTempCelsius = *reading;
                }
                disk4.pop_front();
            }
            return records;
        };
        auto benchmark = [this](const std::filesystem::path& target, const std::string& name, std::int64_t size,
                                const vyra::VyraProcessCancellation*,
                                const VolumeIntegrityEngine::ProgressHandler& onProgress) {
            onProgress(ferrow::DiskBenchmarkProgress(0.1, "Sequential write", "Sıralı yazma", 100));
            // Time moves only here, so the three reports arrive at 0, 1.3 and 1.3 s on the clock.
            // The first comes right at the start and the third no time after the second, which
            // leaves the middle one as the only report due for a reading.
            clock.advance(std::chrono::milliseconds(1300));
            onProgress(ferrow::DiskBenchmarkProgress(0.5, "Sequential read", "Sıralı okuma", 200));
            onProgress(ferrow::DiskBenchmarkProgress(0.9, "Random read", "Rastgele okuma", 30));
            ferrow::DiskBenchmarkResult result;
            result.volumeName = name;
            result.targetPath = target.string();
            result.sampleSizeMB = size;
            // Gives a round access time: 1000 ms / 4000 operations = 0.25 ms.
            result.random4KReadIOPS = 4000;
            return result;
        };
        return VolumeIntegrityEngine({benchmark, nvme, {}, {}, &clock});
    }
};

// Each run should take one reading before the benchmark, one during it and one after it, and judge
// throttling from the tested drive's values alone.
TEST(VolumeIntegrityEngine, ThermalBenchmarkWatchesTheTestedDriveOnly) {
    struct Case {
        const char* name;
        std::optional<std::string> disk;
        // Consumed in this order, so an extra in-run reading would take the value meant for the
        // end and shift the results.
        Temps readings;  // start, during, end
        std::optional<std::int64_t> start, peak, end;
        bool throttling;
    };
    // "mild" rises by 50 - 41 = 9 and passes, while "steep rise" goes up by 56 - 41 = 15 and is
    // flagged. Without a start reading no rise can be computed, so 50 is not flagged but 75 is, on
    // its height alone. In "end is hottest" the peak is 71, so the last reading counts towards the
    // peak too.
    const Case cases[] = {
        {"hot peak", "disk4", {41, 72, 60}, 41, 72, 60, true},
        {"mild", "disk4", {41, 50, 49}, 41, 50, 49, false},
        {"steep rise", "disk4", {41, 56, 52}, 41, 56, 52, true},
        {"end is hottest", "disk4", {41, 50, 71}, 41, 71, 71, true},
        {"no start reading: no rise judged", "disk4", {std::nullopt, 50, 49}, std::nullopt, 50, 49, false},
        {"no start reading but hot", "disk4", {std::nullopt, 75, 60}, std::nullopt, 75, 60, true},
        {"drive without NVMe record", "disk7", {41, 72, 60}, std::nullopt, std::nullopt, std::nullopt, false},
        {"no drive named", std::nullopt, {41, 72, 60}, std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThermalRig rig(c.readings);
        int forwarded = 0;
        // The temporary engine lives until the end of this statement, long enough for the whole
        // run, and rig outlives it.
        const auto result = rig.engine().runThermalHealthBenchmark("/tmp", "Fast", c.disk, 64, nullptr,
                                                                   [&](const auto&) { ++forwarded; });
        EXPECT_EQ(result.tempStartCelsius, c.start);
        EXPECT_EQ(result.tempPeakCelsius, c.peak);
        EXPECT_EQ(result.tempEndCelsius, c.end);
        EXPECT_EQ(result.throttlingDetected, c.throttling);
        // Holding back temperature readings must not hold back progress: all three reports reach
        // the caller.
        EXPECT_EQ(forwarded, 3);
        EXPECT_EQ(result.benchmark.sampleSizeMB, 64);
        EXPECT_DOUBLE_EQ(result.randomReadAccessTimeMs, 0.25);
        // An empty optional compares unequal to the text, so the case without a drive skips the
        // count, as does disk7.
        if (c.disk == "disk4") {
            EXPECT_EQ(rig.reads, 3);  // one in-run reading despite three reports
        }
    }
}

// Unlike verifyVolume, which turns a runner's exception into a report, the thermal run lets a
// benchmark error reach the caller with its type intact.
TEST(VolumeIntegrityEngine, ThermalBenchmarkErrorsPassThrough) {
    ThermalRig rig({41});
    // The rig supplies just its clock here. The benchmark lambda accepts any arguments and throws
    // at once, so no progress is reported and the empty progress handler passed below is not
    // needed.
    VolumeIntegrityEngine engine({[](auto&&...) -> ferrow::DiskBenchmarkResult { throw std::runtime_error("full"); },
                                  [] { return std::vector<NVMeExtendedTelemetry>{}; }, {}, {}, &rig.clock});
    EXPECT_THROW(engine.runThermalHealthBenchmark("/tmp", "Fast", "disk4", 64, nullptr, nullptr), std::runtime_error);
}

}  // namespace
