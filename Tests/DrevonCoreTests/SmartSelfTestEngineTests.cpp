/*
 * Checks which stages a drive self-test runs, in what order, how each is judged and what the
 * report says in English and Turkish. A test shapes a sample drive report, hands it to a
 * SelfTestRig and compares the stages and summary that come back. The rig swaps the clock and the
 * disk utility for scripted ones and takes its smartctl runner from the test. Where a recorded
 * machine is to answer smartctl, the fixture variable has to be set before the run and stay set
 * until it ends. Probed files are real ones in temporary folders, or those of the root volume.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "DrevonCore/Engine/ReadingRoot.hpp"
#include "DrevonCore/Engine/SmartSelfTestEngine.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"
#include "DrevonCoreTests/Samples/ScriptedToolRunner.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

using drevon::DriveDiagnosticReport;
using drevon::ExternalToolRunner;
using drevon::SmartSelfTestEngine;
using drevon::SmartSelfTestKind;
using drevon::SmartSelfTestReport;
using drevon::SmartSelfTestStageResult;
using Names = std::vector<std::string>;

// A drive without volumes or container, healthy unless a test says otherwise.
DriveDiagnosticReport bareDrive() {
    // Without a volume there is nothing to probe or verify, so a run on this drive comes down to
    // the smart-kernel stage, plus hw-selftest if smartctl accepts it. Tests add back just the
    // part they are about.
    auto drive = samples::bareReport();
    drive.physicalDisk.volumes.clear();
    return drive;
}

// Builds the drive from the full sample, whose first volume serves as the template; at(0) throws
// if the sample has none. The sample's container stays in place, which is why a short run on this
// drive ends with an apfs-free stage.
DriveDiagnosticReport driveMountedAt(const std::string& mountPoint) {
    auto drive = samples::fullReport();
    drive.earlyFailureWarnings.clear();
    auto volume = drive.physicalDisk.volumes.at(0);
    volume.name = "Work";
    volume.mountPoint = mountPoint;
    drive.physicalDisk.volumes = {volume};
    return drive;
}

// The files are named file0, file1 and so on, with 8192 bytes each, so three of them show up as
// 24,576 bytes or "24.6 KB" in a probe's text. Writing the same names again replaces the contents,
// which the system volume test relies on.
void writeFiles(const std::filesystem::path& folder, int count) {
    for (int i = 0; i < count; ++i) testsupport::writeFile(folder / ("file" + std::to_string(i)), std::string(8192, 'd'));
}

// What the scripted disk utility answers a verification.
struct VerifyAnswer {
    // The defaults describe a verification that succeeds. A test for a refusal passes a nonzero
    // exit code and puts the reason in err.
    int exitCode = 0;
    std::string out = "Checking file system\nThe volume Work appears to be OK.\n";
    std::string err;
};

// The self-test with a clock that stands still (every read takes the shortest time counted) and a scripted
// disk utility.
class SelfTestRig {
public:
    // The scripted disk utility captures this, and the integrity engine holds the address of
    // clock_, so a rig has to stay where it was built; copying or moving it would leave both
    // pointing at the old object. The answer is captured by value and is the same for each call.
    explicit SelfTestRig(std::shared_ptr<const ExternalToolRunner> tools = missingSmartctl(), VerifyAnswer answer = {})
        : engine_(drevon::SurfaceLatencyScanner(clock_),
                  drevon::VolumeIntegrityEngine(drevon::VolumeIntegrityEngine::Collaborators{
                      {}, {}, "/bin/true",
                      [this, answer](const std::vector<std::string>& arguments) {
                          // Recorded before the answer is made up, so an empty list proves that
                          // the disk utility was not called at all.
                          verifyArguments.push_back(arguments);
                          vyra::VyraProcessResult result;
                          result.exitCode = answer.exitCode;
                          result.stdout.assign(answer.out.begin(), answer.out.end());
                          result.stderr.assign(answer.err.begin(), answer.err.end());
                          return result;
                      },
                      &clock_}),
                  std::move(tools)) {}

    // With smartctl listed as missing, the engine gets no hardware test to start, so the report
    // has no hw-selftest stage and no text announces one. This is the default, which keeps tests
    // about other stages independent of the smartctl on the machine running them.
    static std::shared_ptr<const ExternalToolRunner> missingSmartctl() {
        auto tools = std::make_shared<drevonsamples::ScriptedToolRunner>();
        tools->missingTools.insert("smartctl");
        return tools;
    }

    // Runs the engine with a progress callback that keeps the English text of each announced stage
    // and only requires the Turkish one to be there. An empty cancel flag means the run is not
    // cancelled.
    SmartSelfTestReport run(const DriveDiagnosticReport& drive, SmartSelfTestKind kind,
                            const SmartSelfTestEngine::Flag& cancel = {}) {
        return engine_.runSelfTest(drive, kind, cancel, [this](const std::string& en, const std::string& tr) {
            EXPECT_FALSE(tr.empty());
            stageTexts.push_back(en);
        });
    }

    // Neither list is cleared between runs, so a test that compares one of them exactly uses a
    // fresh rig for it. The rig needs a name in that case, as a temporary would be gone before the
    // list could be read.
    std::vector<std::vector<std::string>> verifyArguments;
    Names stageTexts;

private:
    // Declared ahead of engine_ because members are built in declaration order and destroyed in
    // reverse: the engine's parts are given this clock and must not outlive it.
    host::ManualClock clock_;
    SmartSelfTestEngine engine_;
};

// Keeps the report's order, so comparing the result checks the sequence of the stages as well as
// which ones ran.
Names stageIDs(const SmartSelfTestReport& report) {
    Names ids;
    for (const auto& stage : report.stages) ids.push_back(stage.id);
    return ids;
}

// Returns a reference into the report. With a temporary report it is good only until the end of
// the full expression, so a caller that needs the stage longer copies it. A missing stage throws,
// which ends the test as failed instead of handing back an empty result that might pass.
const SmartSelfTestStageResult& stage(const SmartSelfTestReport& report, const std::string& id) {
    for (const auto& stage : report.stages) {
        if (stage.id == id) return stage;
    }
    throw std::out_of_range("no stage " + id);
}

// A refused hardware test leaves no trace in the report: it is neither a failed nor a skipped
// stage. An accepted one comes first, ahead of smart-kernel.
TEST(SmartSelfTestEngineTests, HardwareTestIsStartedOnlyWhenSmartctlAcceptsIt) {
    testsupport::ScopedEnv path("PATH", "/nonexistent");  // no smartctl beyond the known folders
    struct Case {
        const char* machine;
        SmartSelfTestKind kind;
        std::optional<std::string> detail;  // of the hardware stage, when there is one
    };
    const Case cases[] = {
        {"mac-mini-usb-ssd-failing-hdd", SmartSelfTestKind::short_,
         "Drive firmware accepted `smartctl -t short` self-test command."},
        {"mac-mini-usb-ssd-failing-hdd", SmartSelfTestKind::extended,
         "Drive firmware accepted `smartctl -t long` self-test command."},
        {"macbook-pro-nvme", SmartSelfTestKind::short_, std::nullopt},        // refused with status 4
        {"macbook-air-disk-image", SmartSelfTestKind::short_, std::nullopt},  // cannot open the disk
    };
    for (const auto& c : cases) {
        // Points the system runner at the recorded machine for this pass of the loop only; the old
        // value returns when the scope ends.
        testsupport::ScopedEnv machine(std::string(host::kHostFixtureVariable),
                                       testsupport::machineFolder(c.machine).string());
        SelfTestRig rig(ExternalToolRunner::system());
        const auto report = rig.run(bareDrive(), c.kind);
        EXPECT_EQ(report.usedHardwareControllerTest, c.detail.has_value()) << c.machine;
        if (c.detail) {
            EXPECT_EQ(stageIDs(report), (Names{"hw-selftest", "smart-kernel"})) << c.machine;
            EXPECT_EQ(report.stages[0].detailEN, *c.detail);
            EXPECT_EQ(report.stages[0].nameTR, "Donanım Denetleyicisi Self-Test Başlatıldı");
        } else {
            EXPECT_EQ(stageIDs(report), Names{"smart-kernel"}) << c.machine;
        }
    }

    // Kept in a variable of its own because the rig below is a temporary, and the runner's list of
    // runs is read after it is gone. The list has to be empty: a missing tool is not even tried.
    auto tools = std::make_shared<drevonsamples::ScriptedToolRunner>();
    tools->missingTools.insert("smartctl");
    const auto withoutSmartctl = SelfTestRig(tools).run(bareDrive(), SmartSelfTestKind::short_);
    EXPECT_EQ(stageIDs(withoutSmartctl), Names{"smart-kernel"});
    EXPECT_FALSE(withoutSmartctl.usedHardwareControllerTest);
    EXPECT_TRUE(tools->runs.empty());
}

TEST(SmartSelfTestEngineTests, SmartAndKernelStageJudgesRiskAndKernelErrors) {
    auto scored = bareDrive();
    scored.healthScore = 97;
    // Two media errors are reported but do not fail the stage by themselves, as the first case
    // shows. That drive has no kernel telemetry, and the text says so instead of showing a zero.
    scored.mediaAndBadSectorCount = 2;
    auto readError = bareDrive();
    // A single read error is enough to fail the stage, although the health grade is left as it
    // was.
    readError.kernelTelemetry = drevon::KernelDriverTelemetry{.bsdName = "disk0", .readErrors = 1};
    auto failing = bareDrive();
    failing.healthGrade = drevon::DriveHealthGrade::failing;
    auto counted = bareDrive();
    // Naming a telemetry source is what makes a media count of zero count as read. Together with
    // kernel telemetry that has no errors, it gives the plain "0 kernel I/O errors, 0 media
    // errors" text.
    counted.smartSource = drevon::SmartTelemetrySource::nativeIOKitNVMe;
    counted.kernelTelemetry = drevon::KernelDriverTelemetry{.bsdName = "disk0"};

    struct Case {
        DriveDiagnosticReport drive;
        bool passed;
        const char* detailEN;
        const char* detailTR;
    };
    const Case cases[] = {
        {scored, true, "Health 97%, kernel I/O error counters not reported, 2 media errors.",
         "Sağlık 97%, çekirdek G/Ç hata sayaçları bildirilmiyor, 2 medya hatası."},
        {counted, true, "Health OK, 0 kernel I/O errors, 0 media errors.",
         "Sağlık OK, 0 çekirdek G/Ç hatası, 0 medya hatası."},
        {readError, false, "Detected critical S.M.A.R.T. alerts or 1 kernel I/O errors.",
         "Kritik S.M.A.R.T. uyarısı veya 1 çekirdek G/Ç hatası tespit edildi."},
        {failing, false, "Detected critical S.M.A.R.T. alerts or 0 kernel I/O errors.",
         "Kritik S.M.A.R.T. uyarısı veya 0 çekirdek G/Ç hatası tespit edildi."},
    };
    for (const auto& c : cases) {
        const auto report = SelfTestRig().run(c.drive, SmartSelfTestKind::short_);
        // Stops the test here if the count is off, since the next lines index the first stage
        // without a check.
        ASSERT_EQ(report.stages.size(), 1u);
        EXPECT_EQ(report.stages[0].passed, c.passed) << c.detailEN;
        EXPECT_EQ(report.stages[0].detailEN, c.detailEN);
        EXPECT_EQ(report.stages[0].detailTR, c.detailTR);
        EXPECT_EQ(report.passed, c.passed);
    }

    // One failed stage turns the whole run into a flagged one, and the summary gives the number of
    // failures and not the stage's own text.
    const auto flagged = SelfTestRig().run(readError, SmartSelfTestKind::short_);
    EXPECT_EQ(flagged.summaryEN, "Short Self-Test FLAGGED 1 ISSUE(S): Inspect failing stages and back up critical data.");
    EXPECT_EQ(flagged.summaryTR, "Kısa Tanı Self-Test 1 SORUN TESPİT ETTİ: Aşağıdaki aşamaları inceleyin ve kritik "
                                 "verilerinizi yedekleyin.");
    EXPECT_EQ(flagged.diskID, "disk0");
    EXPECT_EQ(flagged.driveName, "APPLE SSD AP1024Z Media");
    // The clock stands still and the run is over almost at once, yet the reported time has a floor
    // of 0.01 seconds.
    EXPECT_GE(flagged.elapsedSeconds, 0.01);
}

// A pass rests on what was read: with neither count read the counter stage is skipped and the run, with nothing
// else checked, is not PASSED; with one count read the pass names the other. The drive accepting its own test
// proves nothing, as nothing waits for its result.
TEST(SmartSelfTestEngineTests, APassNamesWhatWasNotReadAndNothingReadIsNoPass) {
    // Telemetry without errors still counts as counters that were read; it is its absence that
    // makes them unread.
    auto kernelOnly = bareDrive();
    kernelOnly.kernelTelemetry = drevon::KernelDriverTelemetry{.bsdName = "disk0"};
    auto sectorsOnly = bareDrive();
    sectorsOnly.smartSource = drevon::SmartTelemetrySource::smartctlJSON;
    struct Case {
        const char* what;
        const char* machine;  // whose smartctl accepts the drive's own test; none: no smartctl
        DriveDiagnosticReport drive;
        bool passed;
        std::string summaryEN;
        std::string summaryTR;
    };
    const std::string unread = "Not checked: neither S.M.A.R.T. media counts nor kernel I/O error counters could be "
                               "read.";
    const std::string unreadTR = "Denetlenmedi: ne S.M.A.R.T. medya sayaçları ne de çekirdek G/Ç hata sayaçları "
                                 "okunabildi.";
    const Case cases[] = {
        {"nothing read", nullptr, bareDrive(), false,
         "Short Self-Test NOT CHECKED: none of the 1 diagnostic stages could check the drive. " + unread,
         "Kısa Tanı Self-Test DENETLENEMEDİ: 1 tanı aşamasının hiçbiri diski denetleyemedi. " + unreadTR},
        {"nothing read, the drive's own test started", "mac-mini-usb-ssd-failing-hdd", bareDrive(), false,
         "Short Self-Test NOT CHECKED: none of the 2 diagnostic stages could check the drive. " + unread,
         "Kısa Tanı Self-Test DENETLENEMEDİ: 2 tanı aşamasının hiçbiri diski denetleyemedi. " + unreadTR},
        {"kernel counters only", nullptr, kernelOnly, true,
         "Short Self-Test PASSED: All 1 diagnostic stages succeeded; not covered: S.M.A.R.T. media counts.",
         "Kısa Tanı Self-Test BAŞARILI: 1 tanı aşamasının tamamı geçti; kapsanmayan: S.M.A.R.T. medya sayaçları."},
        {"sector counts only", nullptr, sectorsOnly, true,
         "Short Self-Test PASSED: All 1 diagnostic stages succeeded; not covered: kernel I/O error counters.",
         "Kısa Tanı Self-Test BAŞARILI: 1 tanı aşamasının tamamı geçti; kapsanmayan: çekirdek G/Ç hata sayaçları."},
    };
    testsupport::ScopedEnv path("PATH", "/nonexistent");  // no smartctl beyond the known folders
    for (const auto& c : cases) {
        // The variable can be set only for cases that name a machine, so the guard sits in an
        // optional. It is destroyed at the end of each pass, and a later case does not inherit the
        // machine.
        std::optional<testsupport::ScopedEnv> machine;
        if (c.machine) {
            machine.emplace(std::string(host::kHostFixtureVariable), testsupport::machineFolder(c.machine).string());
        }
        const auto report =
            SelfTestRig(c.machine ? ExternalToolRunner::system() : SelfTestRig::missingSmartctl())
                .run(c.drive, SmartSelfTestKind::short_);
        EXPECT_EQ(report.passed, c.passed) << c.what;
        // No stage fails in this table, so a case that does not pass is one where nothing was
        // checked. The two sides would differ for a drive with a real fault, which is not passed
        // but was checked.
        EXPECT_EQ(report.wasNotChecked(), !c.passed) << c.what;
        EXPECT_EQ(report.summaryEN, c.summaryEN) << c.what;
        EXPECT_EQ(report.summaryTR, c.summaryTR) << c.what;
        EXPECT_EQ(stage(report, "smart-kernel").wasSkipped(), !c.passed) << c.what;
    }
    // The stage carries the same sentence that the summary ends with, so both places give one
    // reason.
    EXPECT_EQ(stage(SelfTestRig().run(bareDrive(), SmartSelfTestKind::short_), "smart-kernel").detailEN, unread);

    // What was read and measured still passes outright.
    auto counted = kernelOnly;
    // Now both counts are read, so the summary drops its "not covered" part and may speak of zero
    // hardware errors.
    counted.smartSource = drevon::SmartTelemetrySource::nativeIOKitNVMe;
    EXPECT_EQ(SelfTestRig().run(counted, SmartSelfTestKind::short_).summaryEN,
              "Short Self-Test PASSED: All 1 diagnostic stages succeeded with zero hardware errors.");
}

TEST(SmartSelfTestEngineTests, SurfaceProbeReadsTheVolumeOrTheHomeFolderForTheRoot) {
    testsupport::TempDir volume;
    writeFiles(volume.path(), 3);
    // Each small file makes one block, hence 3 blocks. With the clock standing still, average and
    // maximum are both 0.01 ms; the text after them is left open by comparing only the start.
    const auto probed = SelfTestRig().run(driveMountedAt(volume.path().string()), SmartSelfTestKind::short_);
    const auto& probe = stage(probed, "surface-probe");
    EXPECT_TRUE(probe.passed);
    EXPECT_EQ(probe.nameEN, "Read-Only Surface Probe (3 blocks)");
    EXPECT_EQ(probe.nameTR, "Salt-Okunur Yüzey Sondajı (3 blok)");
    // How much it read is said beside what it found.
    EXPECT_TRUE(probe.detailEN.starts_with("Bad=0 · 24.6 KB read · Avg 0.01 ms · Max 0.01 ms · ")) << probe.detailEN;
    EXPECT_TRUE(probe.detailTR.starts_with("Bozuk=0 · 24.6 KB okundu · Ort. 0.01 ms · Maks. 0.01 ms · "))
        << probe.detailTR;

    // A home folder with as much in it as the probe reads (48 files, 512 KiB of each) stands for the system volume;
    // a single large file is not that, as only 512 KiB of it would be read.
    testsupport::TempDir home;
    writeFiles(home.path(), 48);
    // Replaces the 48 small files with ones of 524,288 bytes. That gives 48 × 524,288 = 25,165,824
    // bytes, shown as 25.2 MB, which is just enough for the home folder to be read in place of the
    // root.
    for (int i = 0; i < 48; ++i) testsupport::writeFile(home / ("file" + std::to_string(i)), std::string(524'288, 'd'));
    testsupport::ScopedEnv homeVariable("HOME", home.path().string());
    // Copied, not bound by reference, because the report it comes from is a temporary that ends
    // with this statement.
    const auto root = stage(SelfTestRig().run(driveMountedAt("/"), SmartSelfTestKind::short_), "surface-probe");
    EXPECT_EQ(root.nameEN, "Read-Only Surface Probe (48 blocks)");
    EXPECT_TRUE(root.detailEN.starts_with("Bad=0 · 25.2 MB read")) << root.detailEN;

    testsupport::TempDir oneLargeFile;
    writeFiles(oneLargeFile.path(), 1);
    // The file is 24 × 1,048,576 = 25,165,824 bytes, the same total as the 48 files above. The
    // home folder is therefore turned down for how its data is spread, not for having too little.
    testsupport::writeFile(oneLargeFile / "file0", std::string(24 * 1'048'576, 'd'));
    // Tests the choice of folder alone, without running a probe over the root. When the predicate
    // refuses the home folder, the mount point itself comes back.
    EXPECT_EQ(drevon::readingRoot("/", oneLargeFile.path(),
                                  [](const std::filesystem::path& folder) {
                                      return drevon::SurfaceLatencyScanner::findsFilesToRead(folder.string(), 48,
                                                                                             524'288, 48 * 524'288);
                                  }),
              "/");
}

// A stage that could not run is neither failed nor succeeded: the summary counts it apart and says why.
TEST(SmartSelfTestEngineTests, ProbeThatCannotRunIsSkippedNotSucceeded) {
    testsupport::TempDir empty;
    const auto report = SelfTestRig().run(driveMountedAt(empty.path().string()), SmartSelfTestKind::short_);
    const auto& probe = stage(report, "surface-probe");
    EXPECT_TRUE(probe.wasSkipped());
    // A skipped probe has no block count in its name, since it read none.
    EXPECT_EQ(probe.nameEN, "Read-Only Surface Probe");
    const auto why = "Skipped file surface probe (No readable files were found under " + empty.path().string() +
                     " for zero-root surface verification).";
    EXPECT_EQ(probe.detailEN, why);
    EXPECT_TRUE(probe.detailTR.starts_with("Dosya yüzey sondajı atlandı ("));
    // The reason is a full sentence of its own, but its period must be dropped inside the
    // brackets, or the text would end in ".).".
    for (const auto& text : {probe.detailEN, probe.detailTR}) EXPECT_EQ(text.find(".)"), std::string::npos) << text;
    // A skipped stage does not spoil the result as long as others checked something: here
    // smart-kernel and apfs-free succeed, giving 2 of 3 with 1 skipped.
    EXPECT_TRUE(report.passed);
    EXPECT_EQ(report.summaryEN,
              "Short Self-Test PASSED: 2 of 3 diagnostic stages succeeded, 0 failed, 1 skipped. " + why);
    EXPECT_TRUE(report.summaryTR.starts_with("Kısa Tanı Self-Test BAŞARILI: 3 tanı aşamasının 2 tanesi geçti, 0 "
                                             "tanesi başarısız, 1 tanesi atlandı. Dosya yüzey sondajı atlandı ("))
        << report.summaryTR;

    // A verification that could not look at the volume is skipped too, and counted beside a failure.
    writeFiles(empty.path(), 1);
    auto failing = driveMountedAt(empty.path().string());
    failing.kernelTelemetry = samples::fullReport().kernelTelemetry;
    failing.kernelTelemetry->readErrors = 3;
    // The exit code alone would not tell a damaged volume from one that could not be opened. The
    // error text does: the part after "could not be checked: " becomes the reason behind "Not
    // checked: ".
    const auto refused = SelfTestRig(SelfTestRig::missingSmartctl(),
                                     {1, "Started file system verification on disk2s1 (Work)\n",
                                      "The volume Work could not be checked: /dev/sdb1 could not be opened: the "
                                      "system refused the device.\n"})
                             .run(failing, SmartSelfTestKind::extended);
    const auto& verify = stage(refused, "fs-verify");
    EXPECT_TRUE(verify.wasSkipped());
    EXPECT_EQ(verify.detailEN, "Not checked: /dev/sdb1 could not be opened: the system refused the device.");
    EXPECT_FALSE(refused.passed);
    EXPECT_EQ(refused.summaryEN, "Extended Deep Self-Test FLAGGED 1 ISSUE(S): 1 of 3 diagnostic stages succeeded, 1 "
                                 "failed, 1 skipped. Not checked: /dev/sdb1 could not be opened: the system refused "
                                 "the device.");
}

TEST(SmartSelfTestEngineTests, ContainerHeadroomPassesFromTenPercent) {
    struct Case {
        std::int64_t total;
        std::int64_t free;
        bool passed;
        const char* detailEN;
    };
    // The limit is applied to the exact share and not to the printed one: 999 of 10,000 is 9.99%,
    // which fails although it is shown as 10.0%. A total of zero passes with 0.0% and no division
    // by zero. More free space than the total, 2000 of 1000, is held at 100.0%, while the byte
    // figure stays as given.
    const Case cases[] = {
        {1000, 100, true, "10.0% free (100 B) · Snapshots: 1 · FileVault: ON"},
        {10000, 999, false, "10.0% free (999 B) · Snapshots: 1 · FileVault: ON"},
        {0, 0, true, "0.0% free (0 B) · Snapshots: 1 · FileVault: ON"},
        {1000, 2000, true, "100.0% free (2.0 KB) · Snapshots: 1 · FileVault: ON"},
    };
    for (const auto& c : cases) {
        auto drive = bareDrive();
        // The container comes from the full sample, which supplies the one snapshot and the
        // FileVault state seen in the texts; only the two capacities change per case.
        drive.partitionHealth = samples::fullReport().partitionHealth;
        drive.partitionHealth->capacityTotalBytes = c.total;
        drive.partitionHealth->capacityFreeBytes = c.free;
        const auto report = SelfTestRig().run(drive, SmartSelfTestKind::short_);
        const auto& headroom = stage(report, "apfs-free");
        EXPECT_EQ(headroom.passed, c.passed) << c.total << "/" << c.free;
        EXPECT_EQ(headroom.detailEN, c.detailEN);
    }
    auto drive = bareDrive();
    drive.partitionHealth = samples::fullReport().partitionHealth;
    drive.partitionHealth->hasFileVaultEnabled = false;
    drive.partitionHealth->capacityTotalBytes = 1000;
    drive.partitionHealth->capacityFreeBytes = 100;
    // Turkish puts the percent sign in front of the number, and this also covers the text for
    // FileVault being off.
    EXPECT_EQ(stage(SelfTestRig().run(drive, SmartSelfTestKind::short_), "apfs-free").detailTR,
              "%10.0 boş (100 B) · Snapshot: 1 · FileVault: KAPALI");
}

TEST(SmartSelfTestEngineTests, ExtendedTestVerifiesTheVolumeInsteadOfTheContainer) {
    testsupport::TempDir volume;
    writeFiles(volume.path(), 1);
    const auto drive = driveMountedAt(volume.path().string());

    SelfTestRig extendedRig;
    const auto extended = extendedRig.run(drive, SmartSelfTestKind::extended);
    EXPECT_EQ(stageIDs(extended), (Names{"smart-kernel", "surface-probe", "fs-verify"}));
    // Exactly one call is expected, with the mount point as its target, so the extended test
    // neither repeats the verification nor runs it on the whole disk.
    EXPECT_EQ(extendedRig.verifyArguments, (std::vector<std::vector<std::string>>{{"verifyVolume", volume.path()}}));
    const auto& verify = stage(extended, "fs-verify");
    EXPECT_TRUE(verify.passed);
    EXPECT_EQ(verify.nameEN, "Filesystem Integrity Verification");
    EXPECT_FALSE(verify.detailEN.empty());
    EXPECT_TRUE(extended.summaryEN.starts_with("Extended Deep Self-Test PASSED: All 3 "));
    // A pass says how much its probe read.
    const std::string said = " The surface probe read ";
    const auto at = extended.summaryEN.find(said);
    ASSERT_NE(at, std::string::npos) << extended.summaryEN;
    // Cuts the amount out of the end of the summary; the final 1 drops the closing period. For the
    // one file of 8192 bytes, " The surface probe read 8.2 KB." leaves "8.2 KB", which must also
    // stand in the probe's own text.
    const auto read = extended.summaryEN.substr(at + said.size(), extended.summaryEN.size() - at - said.size() - 1);
    EXPECT_NE(stage(extended, "surface-probe").detailEN.find(" · " + read + " read · "), std::string::npos) << read;

    SelfTestRig shortRig;
    // The short test looks at the container's free space where the extended one verifies, and the
    // disk utility must not be called for it.
    EXPECT_EQ(stageIDs(shortRig.run(drive, SmartSelfTestKind::short_)),
              (Names{"smart-kernel", "surface-probe", "apfs-free"}));
    EXPECT_TRUE(shortRig.verifyArguments.empty());
}

// The total is made up of the stages this drive will really go through, so it depends on its
// volume, its container and on smartctl's answer. An accepted hardware test takes the first
// number: counters then start at 2/4 instead of 1/3.
TEST(SmartSelfTestEngineTests, StagesAreNumberedOutOfThoseTheDriveGoesThrough) {
    testsupport::TempDir volume;
    writeFiles(volume.path(), 1);
    auto withContainer = bareDrive();
    withContainer.partitionHealth = samples::fullReport().partitionHealth;
    const auto mounted = driveMountedAt(volume.path().string());
    const std::string counters = "Checking S.M.A.R.T. & Kernel I/O Driver counters…";
    const std::string probe = "Running read-only surface latency spot check…";
    const std::string fileSystem = "Checking filesystem & partition health…";
    const std::string hardware = "Starting the drive's own hardware self-test…";
    struct Case {
        const char* what;
        const char* machine;  // whose smartctl answers; none: no smartctl
        DriveDiagnosticReport drive;
        SmartSelfTestKind kind;
        Names texts;
    };
    const Case cases[] = {
        {"no volume, no container", nullptr, bareDrive(), SmartSelfTestKind::extended, {"Stage 1/1: " + counters}},
        {"a container only", nullptr, withContainer, SmartSelfTestKind::short_,
         {"Stage 1/2: " + counters, "Stage 2/2: " + fileSystem}},
        {"a mounted volume", nullptr, mounted, SmartSelfTestKind::extended,
         {"Stage 1/3: " + counters, "Stage 2/3: " + probe, "Stage 3/3: " + fileSystem}},
        {"the drive starts its own test", "mac-mini-usb-ssd-failing-hdd", mounted, SmartSelfTestKind::extended,
         {hardware, "Stage 2/4: " + counters, "Stage 3/4: " + probe, "Stage 4/4: " + fileSystem}},
        // Asked for unnumbered, so a refusal never takes back a count already shown.
        {"the drive refuses its own test", "macbook-pro-nvme", withContainer, SmartSelfTestKind::short_,
         {hardware, "Stage 1/2: " + counters, "Stage 2/2: " + fileSystem}},
    };
    testsupport::ScopedEnv path("PATH", "/nonexistent");  // no smartctl beyond the known folders
    for (const auto& c : cases) {
        std::optional<testsupport::ScopedEnv> machine;
        if (c.machine) {
            machine.emplace(std::string(host::kHostFixtureVariable), testsupport::machineFolder(c.machine).string());
        }
        // A fresh rig per case, because the texts are compared as a whole list and would otherwise
        // pile up.
        SelfTestRig rig(c.machine ? ExternalToolRunner::system() : SelfTestRig::missingSmartctl());
        const auto report = rig.run(c.drive, c.kind);
        EXPECT_EQ(rig.stageTexts, c.texts) << c.what;
        // The last stage announced is the last the report counts.
        const auto last = c.texts.back();
        EXPECT_TRUE(last.starts_with(fmt::format("Stage {}/{}", report.stages.size(), report.stages.size())))
            << c.what;
    }
}

TEST(SmartSelfTestEngineTests, TheProbeOfTheSystemVolumeReadsTheVolumeWhenTheHomeFolderHoldsTooLittle) {
    testsupport::TempDir home;
    // The two files hold 12 and 5 bytes. A probe that wrongly stayed in the home folder would
    // report 2 blocks and "17 B read", the two values ruled out below.
    testsupport::writeFile(home / ".profile", "export PATH\n");
    testsupport::writeFile(home / "notes.txt", "hello");
    testsupport::ScopedEnv account("HOME", home.path().string());
    // Returns a copy, so it can be given a report that ends with the statement. An absent probe
    // yields a default stage and no exception.
    const auto probeOf = [](const SmartSelfTestReport& report) {
        for (const auto& stage : report.stages) {
            if (stage.id == "surface-probe") return stage;
        }
        return SmartSelfTestStageResult{};
    };
    SelfTestRig rig;
    const auto fresh = probeOf(rig.run(driveMountedAt("/"), SmartSelfTestKind::short_));
    // This probe reads the real root of the machine running the tests, so its counts cannot be
    // known ahead; the checks only rule out what the home folder would give.
    EXPECT_FALSE(fresh.wasSkipped()) << fresh.detailEN;
    // The volume's files, not the home folder's two.
    EXPECT_NE(fresh.nameEN, "Read-Only Surface Probe (2 blocks)");
    EXPECT_EQ(fresh.detailEN.find("17 B read"), std::string::npos) << fresh.detailEN;
}

// The flag says cancelled from the start, yet the hardware test and the counters are still done;
// the cancellation takes effect before the probe. The announced total stays at 4, as it was worked
// out for the full run, while the report holds just the two finished stages.
TEST(SmartSelfTestEngineTests, CancelledRunKeepsTheFirstStagesOnly) {
    testsupport::ScopedEnv machine(std::string(host::kHostFixtureVariable),
                                   testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd").string());
    testsupport::TempDir volume;
    writeFiles(volume.path(), 1);
    SelfTestRig rig(ExternalToolRunner::system());
    const auto report = rig.run(driveMountedAt(volume.path().string()), SmartSelfTestKind::extended,
                                [] { return true; });
    EXPECT_EQ(stageIDs(report), (Names{"hw-selftest", "smart-kernel"}));
    EXPECT_EQ(rig.stageTexts, (Names{"Starting the drive's own hardware self-test…",
                                     "Stage 2/4: Checking S.M.A.R.T. & Kernel I/O Driver counters…"}));
    EXPECT_TRUE(rig.verifyArguments.empty());
    // The result rests on the stages that were finished, so cancelling does not count as a
    // failure.
    EXPECT_TRUE(report.passed);
}

}  // namespace
