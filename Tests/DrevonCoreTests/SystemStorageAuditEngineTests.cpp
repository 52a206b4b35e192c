/*
 * Checks how a storage audit turns drive reports, kernel log events, panic reports and process
 * write totals into a score, a letter grade, finding counts and English and Turkish action lines.
 * Small builders make the inputs; the first tests pass them straight to evaluateAudit, which needs
 * no machine, while the last two run runFullAudit on a recorded machine folder, with a shell
 * script as the log tool. Another group covers sources that could not be read: they must be named
 * without costing points, and must survive a JSON round trip. Many expected values are exact
 * texts, so changed wording in the engine fails here too.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <tuple>

#include <fmt/format.h>

#include "DrevonCore/Engine/SystemStorageAuditEngine.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

using drevon::DriveDiagnosticReport;
using drevon::KernelDiskLogEvent;
using drevon::KernelLogScan;
using drevon::kernelLogNotReadAdvice;
using drevon::ProcessDiskIOItem;
using drevon::StoragePanicEvent;
using drevon::SystemAuditLetterGrade;
using drevon::SystemStorageAuditEngine;
using drevon::SystemStorageAuditReport;
using Severity = drevon::SmartAttributeSeverity;

// Builds on the bare sample report, so a test varies just the health score and the alerts. A null
// score stands for a drive with no health figure, and the alerts keep the order given, which the
// action line test relies on.
DriveDiagnosticReport drive(std::optional<std::int64_t> healthScore, std::vector<Severity> alerts = {}) {
    auto report = samples::bareReport();
    report.healthScore = healthScore;
    for (const auto severity : alerts) report.earlyFailureWarnings.push_back(samples::alert(severity));
    return report;
}

// The first `critical` events are critical and the rest warnings: (1, 2) gives critical, warning,
// warning. All share one timestamp, disk and message and differ by id, so the expected counts hold
// only if equal-looking events are counted one by one.
std::vector<KernelDiskLogEvent> kernelEvents(int critical, int warning) {
    std::vector<KernelDiskLogEvent> events;
    for (int i = 0; i < critical + warning; ++i) {
        events.push_back({.id = host::Uuid::random(),
                          .timestamp = "2024-11-18 09:14:02.118",
                          .diskID = "disk1",
                          .severity = i < critical ? Severity::critical : Severity::warning,
                          .message = "disk1: I/O error"});
    }
    return events;
}

// The time is taken at the call, so the panic falls inside the 30 days that the action lines name,
// whenever the test runs.
StoragePanicEvent panic(const std::string& subsystem, Severity severity) {
    return {.id = host::Uuid::random(),
            .fileName = "Kernel.panic",
            .filePath = "/Library/Logs/DiagnosticReports/Kernel.panic",
            .occurredAt = std::chrono::system_clock::now(),
            .matchedSubsystem = subsystem,
            .severity = severity,
            .snippet = "panic(cpu 0)"};
}

// Each writer has the same pid, so two of them differ only in name, path and bytes written. The
// order in which a test lists them matters, because the engine takes the first as the top one.
ProcessDiskIOItem writer(const std::string& name, std::uint64_t bytesWritten) {
    return {.pid = 412, .processName = name, .executablePath = "/usr/bin/" + name, .bytesWritten = bytesWritten,
            .bytesRead = 0};
}

// Shortcut for the tests in which everything could be read. Each source but the drives defaults to
// empty, so a test names only the one it is about.
SystemStorageAuditReport audit(const std::vector<DriveDiagnosticReport>& drives,
                               const std::vector<KernelDiskLogEvent>& kernel = {},
                               const std::vector<StoragePanicEvent>& panics = {},
                               const std::vector<ProcessDiskIOItem>& writers = {}, std::int64_t windowHours = 24) {
    // The `true` marks the kernel log as read, so an empty event list means no errors here. Tests
    // of an unread log have to call evaluateAudit themselves. The unread panic folders are left to
    // their default, which counts the panic reports as read.
    return SystemStorageAuditEngine::evaluateAudit("studio-mac", drives, {kernel, windowHours, true}, panics, writers,
                                                   1.5);
}

// Expected as the one and only action line when no source has anything to say. Comparing the whole
// vector with it also proves that no other line was added.
const char* kAllClearEN =
    "All attached storage drives, kernel I/O counters, and APFS containers passed with zero hardware alerts.";

TEST(SystemStorageAuditEngineTests, LowHealthScoresCostMoreTheLowerTheyAre) {
    // The pairs sit on the edges of the scale. From 90 up nothing is taken, 89 already costs 1,
    // and between 60 and 59 the cost jumps from 6 to 15. A score of 0 costs 45 and -20 costs 55,
    // so negative scores are not raised to 0 first. A missing score costs nothing.
    const std::pair<std::optional<std::int64_t>, std::int64_t> cases[] = {
        {std::nullopt, 100}, {100, 100}, {90, 100}, {89, 99}, {86, 99}, {85, 99},
        {60, 94},            {59, 85},   {0, 55},   {-20, 45},
    };
    for (const auto& [score, expected] : cases) {
        const auto report = audit({drive(score)});
        // The -1 is only a label for the missing score in a failure message; no case in the table
        // uses it as a score.
        EXPECT_EQ(report.overallScore, expected) << score.value_or(-1);
        // The score alone is no finding.
        EXPECT_EQ(report.criticalFindingCount + report.warningFindingCount + report.advisoryFindingCount, 0);
        EXPECT_EQ(report.prioritizedActionsEN, std::vector<std::string>{kAllClearEN});
    }
}

TEST(SystemStorageAuditEngineTests, AlertsCountAndGiveActionLinesInOrder) {
    // The ok alert sits between the other two to show that it is skipped: it adds no count and no
    // action line, and the warning moves up to second place.
    const auto report = audit({drive(95, {Severity::critical, Severity::ok, Severity::warning})});
    EXPECT_EQ(report.criticalFindingCount, 1);
    EXPECT_EQ(report.warningFindingCount, 1);
    // A health score of 95 is in the free range, so the 38 points lost come from the critical and
    // the warning alert together.
    EXPECT_EQ(report.overallScore, 62);
    EXPECT_EQ(report.letterGrade, SystemAuditLetterGrade::c);
    ASSERT_EQ(report.prioritizedActionsEN.size(), 2u);
    ASSERT_EQ(report.prioritizedActionsTR.size(), 2u);
    // The whole line is compared once per language to fix its layout: severity and drive name in
    // brackets, then the alert's title, a dash and its advice. The other lines are checked by
    // prefix only.
    EXPECT_EQ(report.prioritizedActionsEN[0],
              "[CRITICAL · APPLE SSD AP1024Z Media] 8 sectors waiting to be remapped — Copy your data off this drive "
              "now; Pelorin can rescue what is unreadable.");
    EXPECT_TRUE(report.prioritizedActionsEN[1].starts_with("[WARNING · APPLE SSD AP1024Z Media] "));
    EXPECT_EQ(report.prioritizedActionsTR[0],
              "[KRİTİK · APPLE SSD AP1024Z Media] 8 sektör yeniden atanmayı bekliyor — Verilerinizi hemen bu diskten "
              "kopyalayın; Pelorin okunamayanları kurtarabilir.");
    EXPECT_TRUE(report.prioritizedActionsTR[1].starts_with("[UYARI · "));

    // A lone advisory alert costs 4 points and is counted apart from warnings, yet still gets an
    // action line.
    const auto advisory = audit({drive(95, {Severity::advisory})});
    EXPECT_EQ(advisory.advisoryFindingCount, 1);
    EXPECT_EQ(advisory.overallScore, 96);
    EXPECT_TRUE(advisory.prioritizedActionsTR[0].starts_with("[ÖNERİ · "));
}

TEST(SystemStorageAuditEngineTests, KernelErrorsDeductUpToTheirCap) {
    struct Case {
        int critical;
        int warning;
        std::int64_t score;
        std::int64_t criticalCount;
        std::int64_t warningCount;
    };
    // However many events there are, they make one finding, at the highest severity present: one
    // critical and two warnings give counts of 1 and 0. That mix costs 6, as do three warnings
    // alone. Five critical events cost 25, less than five times 6, which shows the cap.
    const Case cases[] = {{5, 0, 75, 1, 0}, {1, 2, 94, 1, 0}, {0, 3, 94, 0, 1}};
    for (const auto& c : cases) {
        const auto report = audit({}, kernelEvents(c.critical, c.warning), {}, {}, 500);
        EXPECT_EQ(report.overallScore, c.score) << c.critical << "/" << c.warning;
        EXPECT_EQ(report.criticalFindingCount, c.criticalCount);
        EXPECT_EQ(report.warningFindingCount, c.warningCount);
        // All events stay in the report even though they count as a single finding.
        EXPECT_EQ(report.kernelErrorEvents24h.size(), static_cast<std::size_t>(c.critical + c.warning));
    }
    // The window is quoted as given; only warning-level events leave the all-clear line alone.
    EXPECT_EQ(audit({}, kernelEvents(5, 0), {}, {}, 500).prioritizedActionsEN.front(),
              "[CRITICAL · Kernel] 5 critical storage I/O error(s) logged by the kernel in the last 500h — run Surface "
              "Scan and verify backups.");
    EXPECT_EQ(audit({}, kernelEvents(1, 0), {}, {}, 6).prioritizedActionsTR.front(),
              "[KRİTİK · Çekirdek] Çekirdek son 6 saatte 1 kritik depolama G/Ç hatası kaydetti — Yüzey Taraması yapın ve "
              "yedeklerinizi doğrulayın.");
    // Three warnings cost points and count as a finding, as the table above shows, but give no
    // action line of their own, so the all-clear text remains.
    EXPECT_EQ(audit({}, kernelEvents(0, 3)).prioritizedActionsEN, std::vector<std::string>{kAllClearEN});
    // A window of 0 hours is raised to 1, while the 500 above is kept. The upper limit of 72 is
    // applied by runFullAudit, not by evaluateAudit.
    EXPECT_EQ(audit({}, {}, {}, {}, 0).kernelLogWindowHours, 1);
}

// A log nobody could read is neither clean nor faulty: the grade is that of what was read, and the audit
// says the log was not read (and who may read it) where its count and the all-clear line would stand.
TEST(SystemStorageAuditEngineTests, AKernelLogThatWasNotReadIsNamedNotCounted) {
    // No events, a window of 2 hours and the read flag off. The flag alone separates this from a
    // quiet log.
    const KernelLogScan unread{{}, 2, false};
    // Run once without drives and once with a drive at health 59, which costs its usual 15. The
    // unread log must neither add to that nor hide it.
    for (const auto& [drives, score] : std::vector<std::pair<std::vector<DriveDiagnosticReport>, std::int64_t>>{
             {{}, 100}, {{drive(59)}, 85}}) {
        const auto report = SystemStorageAuditEngine::evaluateAudit("studio-mac", drives, unread, {}, {}, 1.5);
        EXPECT_EQ(report.overallScore, score);
        EXPECT_EQ(report.criticalFindingCount + report.warningFindingCount + report.advisoryFindingCount, 0);
        // The advice is this machine's: whether its journal keeps files decides who may read the log.
        const std::string advice(kernelLogNotReadAdvice());
        // The expected text comes from the same function the engine's callers use, because it
        // differs between machines; a literal would pass on some and fail on others.
        EXPECT_EQ(report.kernelLogNotReadReason, advice);
        EXPECT_EQ(report.prioritizedActionsEN,
                  std::vector<std::string>{"[NOT CHECKED · Kernel] " + advice + " Kernel I/O errors were not counted."});
        EXPECT_EQ(report.prioritizedActionsTR.size(), 1u);
        const auto markdown = report.toMarkdownSummary(false);
        EXPECT_NE(markdown.find("- **Last 2h Kernel Disk Errors:** " + advice), std::string::npos) << markdown;
        EXPECT_NE(report.toMarkdownSummary(true).find(std::string(kernelLogNotReadAdvice(true))), std::string::npos);
        // The reason has to survive encoding and decoding, since a stored report can no longer ask
        // the machine why the log was unread.
        EXPECT_EQ(host::decodeJson<SystemStorageAuditReport>(host::encodeJson(report)).kernelLogNotReadReason,
                  report.kernelLogNotReadReason);
    }
    // The opposite case: a log that was read and held nothing prints a plain 0, and the JSON
    // leaves the reason's key out altogether instead of writing null.
    const auto read = audit({});
    EXPECT_FALSE(read.kernelLogNotReadReason);
    EXPECT_NE(read.toMarkdownSummary(false).find("- **Last 24h Kernel Disk Errors:** 0\n"), std::string::npos);
    EXPECT_EQ(host::encodeJson(read).find("kernelLogNotReadReason"), std::string::npos);
}

// Panic report folders that could not be read cost nothing and earn nothing: an action line names them in place
// of the all-clear. Where not one folder was read, the panics were not checked at all, and the panic line says so
// rather than finding none "in what could be read".
TEST(SystemStorageAuditEngineTests, UnreadPanicReportFoldersAreNamedNotCounted) {
    // The folder is passed in as a result, so the test does not depend on its existing or on the
    // rights of the user running it.
    const std::vector<std::filesystem::path> closed{"/var/lib/systemd/pstore"};
    // The first two cases pass the same closed folder and differ only in anyRead. With true, the
    // text limits the gap to the records \"there\" and the panic line still reports none in what
    // was read; with false, the whole check is called not done. The last case has no folder at
    // all, so anyRead false is the only sign that nothing was checked.
    const struct {
        const char* what;
        std::vector<std::filesystem::path> unread;
        bool anyRead;
        std::string actionEN;
        std::string actionTR;
        std::string panicLine;
    } cases[] = {
        {"one folder closed, another read", closed, true,
         "[NOT CHECKED · Panics] Panic reports not read in /var/lib/systemd/pstore: listing needs root. Kernel crash "
         "records there were not checked.",
         "[KONTROL EDİLMEDİ · Panic] /var/lib/systemd/pstore içindeki panic raporları okunamadı: listelemek için root "
         "gerekir. Oradaki çekirdek çökme kayıtları denetlenmedi.",
         "none in what could be read — Panic reports not read in /var/lib/systemd/pstore: listing needs root."},
        {"the only folder there closed", closed, false,
         "[NOT CHECKED · Panics] Panic reports not read in /var/lib/systemd/pstore: listing needs root. No other panic "
         "report folder was found. Kernel crash records were not checked.",
         "[KONTROL EDİLMEDİ · Panic] /var/lib/systemd/pstore içindeki panic raporları okunamadı: listelemek için root "
         "gerekir. Başka panic raporu klasörü bulunamadı. Çekirdek çökme kayıtları denetlenmedi.",
         "not checked (nothing could be read) — Panic reports not read in /var/lib/systemd/pstore: listing needs root. "
         "No other panic report folder was found."},
        {"no folder there", {}, false,
         "[NOT CHECKED · Panics] No panic report folder was found. Kernel crash records were not checked.",
         "[KONTROL EDİLMEDİ · Panic] Panic raporu klasörü bulunamadı. Çekirdek çökme kayıtları denetlenmedi.",
         "not checked (nothing could be read) — No panic report folder was found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A default-constructed kernel scan counts as read: the list of gaps below holds
        // panicReports and nothing else. With no drives there are no drive counters to miss
        // either.
        const auto report = SystemStorageAuditEngine::evaluateAudit("studio-mac", {}, {}, {}, {}, 1.5, c.unread, c.anyRead);
        EXPECT_EQ(report.overallScore, 100);
        EXPECT_EQ(report.prioritizedActionsEN, std::vector<std::string>{c.actionEN});
        EXPECT_EQ(report.prioritizedActionsTR, std::vector<std::string>{c.actionTR});
        EXPECT_EQ(report.gradeNotCovering(), std::vector<std::string>{"panicReports"});
        // The JSON keeps it, so the forms made from a stored report say the same.
        const auto decoded = host::decodeJson<SystemStorageAuditReport>(host::encodeJson(report));
        const auto markdown = decoded.toMarkdownSummary(false);
        EXPECT_NE(markdown.find("- **Last 30d Storage Kernel Panics:** " + c.panicLine + "\n"), std::string::npos)
            << markdown;
    }
    // The Turkish summary is checked for the hardest wording, where no folder was found and none
    // was read.
    const auto turkish = SystemStorageAuditEngine::evaluateAudit("studio-mac", {}, {}, {}, {}, 1.5, {}, false);
    EXPECT_NE(turkish.toMarkdownSummary(true).find("denetlenmedi (hiçbir şey okunamadı) — Panic raporu klasörü "
                                                   "bulunamadı."),
              std::string::npos);
}

// The grade stands for what was read: every form that shows it names what it leaves out, and the grade itself
// is still the one of the score.
TEST(SystemStorageAuditEngineTests, TheGradeNamesWhatItDidNotCover) {
    // Starts from a full sample because it has counters, then drops its alerts so that it costs
    // nothing and the grade stays A+. Whatever changes between the cases is then the list of gaps
    // alone.
    auto counted = samples::fullReport();
    counted.earlyFailureWarnings.clear();
    auto estimated = drive(std::nullopt);  // no counters of its own
    // Both ids are changed, so this drive is told apart from the counted one and the gap can be
    // expected as driveCounters:disk4.
    estimated.id = estimated.physicalDisk.id = "disk4";
    struct Case {
        const char* what;
        std::vector<DriveDiagnosticReport> drives;
        bool kernelLogRead;
        std::vector<std::filesystem::path> unreadPanicFolders;
        std::vector<std::string> notCovering;
        std::string gradeLineEN;
        std::string gradeLineTR;
    };
    // Each case fixes the gaps in two forms: short keys for JSON and a sentence per language for
    // the summary. The place of the sentence differs as well: with the kernel log unread it comes
    // before the grade, while in the last case it follows it. Several gaps are joined by
    // semicolons, panic reports ahead of drives.
    const Case cases[] = {
        {"everything read", {counted}, true, {}, {}, "- **Overall Grade:** A+ (100/100)",
         "- **Genel Not:** A+ (100/100)"},
        {"kernel log not read", {}, false, {}, {"kernelLog"},
         "- **Overall Grade:** Not covering: the kernel log (not read) — A+ (100/100)",
         "- **Genel Not:** Kapsamadığı: çekirdek günlüğü (okunamadı) — A+ (100/100)"},
        {"panic folders and a drive's counters not read", {counted, estimated}, true, {"/var/lib/systemd/pstore"},
         {"panicReports", "driveCounters:disk4"},
         "- **Overall Grade:** A+ (100/100) — Not covering: panic reports (not read); S.M.A.R.T. counters of disk4 "
         "(not read)",
         "- **Genel Not:** A+ (100/100) — Kapsamadığı: panic raporları (okunamadı); disk4 S.M.A.R.T. sayaçları "
         "(okunamadı)"},
    };
    for (const auto& c : cases) {
        const auto report = SystemStorageAuditEngine::evaluateAudit("studio-mac", c.drives, {{}, 24, c.kernelLogRead},
                                                                    {}, {}, 1.5, c.unreadPanicFolders);
        EXPECT_EQ(report.letterGrade, SystemAuditLetterGrade::aPlus) << c.what;
        EXPECT_EQ(report.gradeNotCovering(), c.notCovering) << c.what;
        // The grade is expected on the third summary line, so a line added above it breaks these
        // checks. `at` throws if the summary is shorter.
        EXPECT_EQ(report.markdownSummaryLines(false).at(2), c.gradeLineEN) << c.what;
        EXPECT_EQ(report.markdownSummaryLines(true).at(2), c.gradeLineTR) << c.what;
        const auto text = host::encodeJson(report);
        const auto json = host::parseJson(text);
        EXPECT_EQ(json.at("letterGrade"), "A+");
        // With nothing left out the key is absent, not an empty list; code that reads the JSON
        // must accept a missing key as full coverage.
        if (c.notCovering.empty()) {
            EXPECT_FALSE(json.contains("gradeNotCovering")) << c.what;
        } else {
            EXPECT_EQ(json.at("gradeNotCovering"), host::Json(c.notCovering)) << c.what;
        }
        // Decoding must give the same gaps in the same order, including the empty list when the
        // key was absent.
        EXPECT_EQ(host::decodeJson<SystemStorageAuditReport>(text).gradeNotCovering(), c.notCovering) << c.what;
    }
}

// With none of its sources read the audit has no grade: every form says so, JSON holds none and reads back as
// none. Any one source read gives the grade back, with what it does not cover beside it.
TEST(SystemStorageAuditEngineTests, AnAuditOfNothingReadHasNoGrade) {
    auto estimated = drive(std::nullopt);
    estimated.id = estimated.physicalDisk.id = "disk4";
    auto counted = samples::fullReport();
    counted.earlyFailureWarnings.clear();
    const std::vector<std::filesystem::path> closed{"/var/lib/systemd/pstore"};
    // All three kinds of source fail together: the only drive has no counters, the kernel log is
    // flagged unread and the panic folder is closed. No points are lost, so without a special rule
    // this would come out as a perfect grade.
    const auto nothing = SystemStorageAuditEngine::evaluateAudit("vm", {estimated}, {{}, 24, false}, {}, {}, 1.5, closed);
    EXPECT_TRUE(nothing.gradeRestsOnNothingRead());
    EXPECT_EQ(nothing.markdownSummaryLines(false).at(2),
              "- **Overall Grade:** not graded (nothing read) — Not covering: the kernel log (not read); panic reports "
              "(not read); S.M.A.R.T. counters of disk4 (not read)");
    EXPECT_EQ(nothing.markdownSummaryLines(true).at(2),
              "- **Genel Not:** notlanmadı (hiçbir şey okunamadı) — Kapsamadığı: çekirdek günlüğü (okunamadı); panic "
              "raporları (okunamadı); disk4 S.M.A.R.T. sayaçları (okunamadı)");
    const auto text = host::encodeJson(nothing);
    const auto json = host::parseJson(text);
    // Both values are null but their keys are present, because `at` would throw on a missing key.
    // A reader can thus tell an ungraded audit from a score of 0.
    EXPECT_TRUE(json.at("letterGrade").is_null());
    EXPECT_TRUE(json.at("overallScore").is_null());
    EXPECT_EQ(host::decodeJson<drevon::SystemStorageAuditReport>(text).gradeText(false), "not graded (nothing read)");

    // Each row turns exactly one of the three sources back on and leaves the other two unread. An
    // empty unread folder list is what makes the panic reports count as read in the last row.
    const struct {
        const char* what;
        std::vector<DriveDiagnosticReport> drives;
        bool kernelLogRead;
        std::vector<std::filesystem::path> unreadPanicFolders;
    } oneRead[] = {
        {"a drive's counters", {counted}, false, closed},
        {"the kernel log", {estimated}, true, closed},
        {"the panic reports", {estimated}, false, {}},
    };
    for (const auto& c : oneRead) {
        const auto graded = SystemStorageAuditEngine::evaluateAudit("vm", c.drives, {{}, 24, c.kernelLogRead}, {}, {},
                                                                    1.5, c.unreadPanicFolders);
        EXPECT_FALSE(graded.gradeRestsOnNothingRead()) << c.what;
        // gradeText gives the grade alone, even though two sources are missing in each row; the
        // gaps are added by the summary line, not here.
        EXPECT_EQ(graded.gradeText(false), "A+ (100/100)") << c.what;
        EXPECT_EQ(host::parseJson(host::encodeJson(graded)).at("letterGrade"), "A+") << c.what;
    }
}

TEST(SystemStorageAuditEngineTests, PanicsNameTheirSubsystemsOnce) {
    // The two critical panics set the finding, and the warning is left out of the quoted count of
    // 2. The names come out sorted, not in input order: APFS is given second but listed first.
    const auto three = audit({}, {},
                             {panic("NVMe / ANS2 Controller", Severity::critical),
                              panic("APFS Filesystem Kernel", Severity::critical),
                              panic("NVMe / ANS2 Controller", Severity::warning)});
    EXPECT_EQ(three.overallScore, 76);  // two critical ones: 24
    EXPECT_EQ(three.criticalFindingCount, 1);
    EXPECT_EQ(three.prioritizedActionsEN,
              std::vector<std::string>{"[CRITICAL · Panic Forensics] 2 storage-related kernel panic report(s) in "
                                       "the last 30d (APFS Filesystem Kernel, NVMe / ANS2 Controller) — inspect "
                                       "the crash records (pstore, kdump) & back up immediately."});
    // Two critical panics cost 24, or 12 each; three would be 36 but cost 25, so the cap applies.
    // The vector holds three copies of one event with the same id, and they are still counted
    // separately.
    EXPECT_EQ(audit({}, {}, std::vector(3, panic("APFS Filesystem Kernel", Severity::critical))).overallScore, 75);

    // Two warning panics cost 8 and make one finding. Their shared subsystem is named once, while
    // the count in the text is still 2.
    const auto warnings = audit({}, {}, std::vector(2, panic("NVMe / ANS2 Controller", Severity::warning)));
    EXPECT_EQ(warnings.overallScore, 92);
    EXPECT_EQ(warnings.warningFindingCount, 1);
    EXPECT_EQ(warnings.prioritizedActionsTR,
              std::vector<std::string>{
                  "[UYARI · Panic Analizi] Son 30 günde 2 depolama tanı çökme günlüğü bulundu (NVMe / ANS2 Controller)."});
}

TEST(SystemStorageAuditEngineTests, OnlyTheTopWriterFrom50GBIsAdvised) {
    // Exactly 50'000'000'000 bytes is enough, shown as 50.0 GB in decimal units. The second writer
    // wrote far more but gets no line, so the engine relies on the list arriving with its top
    // writer first.
    const auto heavy = audit({}, {}, {}, {writer("backupd", 50'000'000'000), writer("mds", 900'000'000'000)});
    EXPECT_EQ(heavy.advisoryFindingCount, 1);
    // This advice is counted as an advisory finding but costs no points, unlike an advisory alert
    // of a drive.
    EXPECT_EQ(heavy.overallScore, 100);
    EXPECT_EQ(heavy.prioritizedActionsEN,
              std::vector<std::string>{"[TBW · backupd] Wrote 50.0 GB during this session — monitor if unexpected to "
                                       "preserve SSD lifespan."});
    EXPECT_EQ(heavy.topTBWWriters.size(), 2u);

    // One byte under the limit silences the advice, and the engine does not go on to the second
    // writer although that one is far above it.
    const auto light = audit({}, {}, {}, {writer("backupd", 49'999'999'999), writer("mds", 900'000'000'000)});
    EXPECT_EQ(light.advisoryFindingCount, 0);
    EXPECT_EQ(light.prioritizedActionsEN, std::vector<std::string>{kAllClearEN});
}

TEST(SystemStorageAuditEngineTests, ScoreStopsAtZeroAndEmptySourcesGradeAPlus) {
    // The deductions of both drives, the kernel events and the panic add up to more than the 100
    // points there are, so the score must stop at 0 and not turn negative.
    const auto ruined = audit({drive(0, {Severity::critical, Severity::critical}), drive(10)}, kernelEvents(9, 0),
                              {panic("APFS Filesystem Kernel", Severity::critical)});
    EXPECT_EQ(ruined.overallScore, 0);
    EXPECT_EQ(ruined.letterGrade, SystemAuditLetterGrade::f);
    // Each finding should speak in both languages, so the two lists must have equal length
    // whatever the mix of sources.
    EXPECT_EQ(ruined.prioritizedActionsEN.size(), ruined.prioritizedActionsTR.size());

    const auto empty = audit({});
    EXPECT_EQ(empty.overallScore, 100);
    EXPECT_EQ(empty.letterGrade, SystemAuditLetterGrade::aPlus);
    EXPECT_EQ(empty.hostName, "studio-mac");
    EXPECT_EQ(empty.elapsedSeconds, 1.5);
    EXPECT_EQ(empty.prioritizedActionsTR,
              std::vector<std::string>{"Bağlı tüm diskler, çekirdek G/Ç sayaçları ve APFS konteynerleri donanım "
                                       "uyarısı olmadan temiz geçti."});
}

TEST(SystemStorageAuditEngineTests, FullAuditHoldsTheKernelWindowAndReadsEverySource) {
    // Set before the engine is built and kept until the test ends, because the full audit gathers
    // its drives and panic reports from this recorded machine.
    testsupport::ScopedEnv machine(std::string(host::kHostFixtureVariable),
                                   testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd").string());
    testsupport::TempDir folder("drevon-log-tool");
    const auto tool = folder.path() / "log";
    // The script prints one error line that ends in its third argument, which lets the test see
    // the window the reader asked for. The stream is a temporary, so the file is written and
    // closed before it is made executable and run.
    std::ofstream(tool) << "#!/bin/sh\necho \"2024-11-18 09:14:02.118 Df kernel disk1: I/O error $3\"\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const SystemStorageAuditEngine engine(drevon::SmartDiagnosticsEngine(),
                                          drevon::KernelDriverTelemetryReader([] { return host::IORegistry(); }, tool),
                                          drevon::StoragePanicForensicsScanner(), drevon::DiskIOProcessInspector());

    // Requests outside the range are pulled to its ends: 0 becomes 1 hour and 500 becomes 72. The
    // held value must then appear in the progress text, the report and the tool's argument alike.
    for (const auto& [requested, held] : std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 1}, {500, 72}}) {
        std::vector<std::string> stagesEN;
        const auto report = engine.runFullAudit(drevon::SmartMonitorSettings(), requested,
                                                [&](const std::string& en, const std::string& tr) {
                                                    EXPECT_FALSE(tr.empty());
                                                    stagesEN.push_back(en);
                                                });
        ASSERT_EQ(stagesEN.size(), 3u);
        EXPECT_EQ(stagesEN[1], "Stage 2/3: Scanning kernel I/O error logs (" + std::to_string(held) +
                                   "h) & 30d storage panic reports…");
        EXPECT_EQ(report.kernelLogWindowHours, held);
        ASSERT_EQ(report.kernelErrorEvents24h.size(), 1u);
        // The timestamp has been split off the line, and the tail, such as 72h, is what the script
        // received. This proves that the limited window reached the tool, not just the report.
        EXPECT_EQ(report.kernelErrorEvents24h[0].message,
                  "Df kernel disk1: I/O error " + std::to_string(held) + "h");
        EXPECT_EQ(report.drives.size(), 3u);
        ASSERT_EQ(report.storagePanicEvents.size(), 1u);
        EXPECT_EQ(report.storagePanicEvents[0].matchedSubsystem, "USB / Block Storage Driver");
        EXPECT_GE(report.elapsedSeconds, 0.01);
        EXPECT_LT(report.overallScore, 100);
    }
}

// Failing reads in the stand-in's compact form: `count` requests on `device`, one second apart from `minute`.
std::string failingReads(const std::string& device, int count, int minute) {
    std::string script;
    for (int i = 0; i < count; ++i) {
        // Seconds wrap into minutes: request 60 from minute 10 is stamped 09:11:00. Hours do not
        // wrap, so the minute plus count / 60 has to stay below 60. The single quotes keep the
        // shell from reading the brackets in the line as syntax.
        script += fmt::format("echo '2026-12-15 09:{:02}:{:02}.118 E  kernel[0:0] I/O error, dev {}, sector {} op "
                              "0x0:(READ) flags 0x0 phys_seg 1 prio class 2'\n",
                              minute + i / 60, i % 60, device, i * 8);
    }
    return script;
}

// Audits beside failing devices that are no drive: their errors are listed and named under each device, whether
// it is listed, detached since or was never seen, and the machine is graded on its drive's errors alone, however
// many newer errors the others had.
TEST(SystemStorageAuditEngineTests, ErrorsOfDevicesThatAreNoDriveGradeNothingAndHideNoDrivesErrors) {
    testsupport::ScopedEnv machine(std::string(host::kHostFixtureVariable),
                                   testsupport::machineFolder("macbook-air-disk-image").string());
    testsupport::TempDir folder("drevon-log-tool");
    host::DiskAliasTable aliases;
    aliases.disks.push_back({"disk112", "loop3", "7:3", false, {}, {}, {}});  // an image detached since
    // Each call overwrites the same script and builds a new engine, so audits differ only in their
    // log lines. The closing `true` lets the script end with success even when there are no lines.
    // It ignores its arguments and its times are fixed, so the expected counts do not depend on
    // the clock.
    const auto auditWithLog = [&](const std::string& lines) {
        const auto tool = folder.path() / "log";
        std::ofstream(tool) << "#!/bin/sh\n" << lines << "true\n";
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
        const SystemStorageAuditEngine engine(
            drevon::SmartDiagnosticsEngine(),
            drevon::KernelDriverTelemetryReader([] { return host::IORegistry(); }, tool, [&] { return aliases; }),
            drevon::StoragePanicForensicsScanner(), drevon::DiskIOProcessInspector());
        return engine.runFullAudit(drevon::SmartMonitorSettings(), 2);
    };
    // Gathers what makes up the grade so that two audits can be compared in one step. Advisory
    // findings and action lines are left out.
    const auto gradeOf = [](const SystemStorageAuditReport& report) {
        return std::tuple{report.overallScore, report.letterGrade, report.criticalFindingCount,
                          report.warningFindingCount};
    };
    const auto countLines = [](const SystemStorageAuditReport& report, std::string_view prefix) {
        return std::ranges::count_if(report.prioritizedActionsEN,
                                     [&](const auto& line) { return line.starts_with(prefix); });
    };
    const auto notGraded = [](int count, int devices) {
        return fmt::format("[NOT GRADED · Disk images] {} storage I/O error(s) of {} disk image(s) or loop device(s), "
                           "no physical drive — check the image files and the disks they lie on.",
                           count, devices);
    };
    // Errors of a real drive are expected under that drive's own name. The prefix fixes the number
    // 2, so image errors mixed into the drive's count would make this find nothing. It needs at
    // least one drive, as `at(0)` throws otherwise.
    const auto driveLine = [](const SystemStorageAuditReport& report) {
        return std::ranges::count_if(report.prioritizedActionsEN, [&](const auto& line) {
            return line.starts_with("[CRITICAL · " + report.drives.at(0).displayName() + "] Kernel Log Holds 2 Failed "
                                    "Read/Write(s) of the Medium — ");
        });
    };

    // The baseline of the recorded machine with an empty log. Later audits are compared with it
    // and not with 100, so the test does not depend on what else that machine costs.
    const auto clean = auditWithLog("");
    // From here to the end of the test `drive` is this report and hides the helper function of the
    // same name.
    const auto drive = auditWithLog(failingReads("disk0", 2, 0));
    EXPECT_LT(drive.overallScore, clean.overallScore);
    EXPECT_EQ(driveLine(drive), 1);
    // The drive's errors are reported once, under the drive, and not a second time on the general
    // kernel line.
    EXPECT_EQ(countLines(drive, "[CRITICAL · Kernel]"), 0);

    // The drive's two errors are older than 45 of the image's: they still grade the machine, and are listed; the
    // image's are counted apart, on one line, and by device in the report.
    const auto driveBesideImage = auditWithLog(failingReads("disk0", 2, 0) + failingReads("disk4", 45, 10));
    EXPECT_EQ(gradeOf(driveBesideImage), gradeOf(drive));
    EXPECT_EQ(driveLine(driveBesideImage), 1);
    EXPECT_EQ(countLines(driveBesideImage, "[NOT GRADED"), 1);
    EXPECT_NE(std::ranges::find(driveBesideImage.prioritizedActionsEN, notGraded(45, 1)),
              driveBesideImage.prioritizedActionsEN.end());
    const auto& listed = driveBesideImage.kernelErrorEvents24h;
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(std::ranges::count(listed, std::optional<std::string>("disk0"), &KernelDiskLogEvent::diskID), 2);
    EXPECT_EQ(driveBesideImage.kernelErrorEventsCounted, std::nullopt);
    // The image's 45 errors are kept as a count per device rather than as events, which is why the
    // list above holds just the two of disk0.
    EXPECT_EQ(driveBesideImage.notADriveKernelErrors, (std::map<std::string, std::int64_t>{{"disk4", 45}}));
    EXPECT_EQ(driveBesideImage.kernelErrorCountText(false), "2 · 45 not graded (1 device(s) that are no drive)");

    // An image detached since (its alias kept by the table) and a loop device no listing ever saw.
    const auto goneImages = auditWithLog(failingReads("disk112", 11, 10) + failingReads("loop9", 3, 20));
    EXPECT_EQ(gradeOf(goneImages), gradeOf(clean));
    EXPECT_EQ(countLines(goneImages, "[CRITICAL"), 0);
    EXPECT_EQ(countLines(goneImages, "[NOT GRADED"), 1);
    // One line covers both devices: 11 + 3 = 14 errors of 2 devices. The split by device is left
    // to the map checked next.
    EXPECT_NE(std::ranges::find(goneImages.prioritizedActionsEN, notGraded(14, 2)),
              goneImages.prioritizedActionsEN.end());
    EXPECT_EQ(goneImages.notADriveKernelErrors,
              (std::map<std::string, std::int64_t>{{"disk112", 11}, {"loop9", 3}}));
    EXPECT_TRUE(goneImages.kernelErrorEvents24h.empty());
    const auto json = host::parseJson(host::encodeJson(goneImages));
    EXPECT_EQ(json.at("notADriveKernelErrors").at("loop9"), 3);
}

}  // namespace
