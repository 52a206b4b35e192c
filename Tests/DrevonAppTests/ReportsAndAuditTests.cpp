#include <gtest/gtest.h>

#include "DrevonAppTests/StudioFixture.hpp"

namespace drevon::app::testing {
namespace {

class ReportsAndAuditTests : public StudioFixture {
protected:
    // Lets the audit's stage texts and result arrive.
    void finishAudit() {
        while (viewModel().isRunningFullAudit()) runPosted();
    }

    SystemStorageAuditReport auditReport(std::vector<DriveDiagnosticReport> drives, SystemAuditLetterGrade grade,
                                         std::int64_t score, std::int64_t criticalFindings) {
        SystemStorageAuditReport report;
        report.drives = std::move(drives);
        report.letterGrade = grade;
        report.overallScore = score;
        report.criticalFindingCount = criticalFindings;
        return report;
    }
};

TEST_F(ReportsAndAuditTests, CancelledSaveDialogsWriteNothingAndSayNothing) {
    auto& studio = viewModel();
    studio.exportHTMLReport();
    studio.exportJSONReport();
    ASSERT_EQ(desktop->saveRequests.size(), 2u);
    EXPECT_EQ(desktop->saveRequests[0].suggestedName, "Drevon-Report.html");
    EXPECT_EQ(desktop->saveRequests[0].type, SaveFileType::html);
    EXPECT_EQ(desktop->saveRequests[1].suggestedName, "Drevon-Report.json");
    EXPECT_EQ(desktop->saveRequests[1].type, SaveFileType::json);
    EXPECT_FALSE(scheduler.waitAndRunPosted(std::chrono::milliseconds(50))) << "a cancelled export went on";
    EXPECT_EQ(studio.toastMessage(), std::nullopt);
}

TEST_F(ReportsAndAuditTests, ASavedReportIsWrittenThenOpenedOrRevealed) {
    inspection->setDrives({makeDrive("disk2", "Archive <1>")});
    refresh();
    auto& studio = viewModel();
    desktop->chosenPaths = {folder / "out.html", folder / "out.json"};
    studio.exportHTMLReport();
    runPosted();
    EXPECT_NE(testsupport::readFile(folder / "out.html").find("Archive &lt;1&gt;"), std::string::npos);
    EXPECT_EQ(desktop->openedFiles, (std::vector<std::filesystem::path>{folder / "out.html"}));
    // Opened only once the desktop says so.
    EXPECT_EQ(studio.toastMessage(), "HTML Diagnostic Report exported; opening it…");
    EXPECT_EQ(studio.toastTone(), ToastTone::pending);
    desktop->answerOpenings(vyra::VyraLinkOutcome::opened);
    scheduler.runReady();
    EXPECT_EQ(studio.toastMessage(), "HTML Diagnostic Report exported & opened.");

    studio.exportJSONReport();
    runPosted();
    EXPECT_NE(testsupport::readFile(folder / "out.json").find("\"disk2\""), std::string::npos);
    EXPECT_EQ(desktop->revealedFiles, (std::vector<std::filesystem::path>{folder / "out.json"}));
    EXPECT_EQ(studio.toastMessage(), "JSON telemetry exported.");
    EXPECT_FALSE(studio.toastIsError());
}

// No application took the saved report: it is there, and the toast says where, but not that it opened.
TEST_F(ReportsAndAuditTests, ASavedReportNoApplicationOpenedIsSaidToBeSavedOnly) {
    auto& studio = viewModel();
    for (const auto outcome : {vyra::VyraLinkOutcome::noApplication, vyra::VyraLinkOutcome::failed}) {
        desktop->chosenPaths = {folder / "out.html"};
        studio.exportHTMLReport();
        runPosted();
        scheduler.advance(std::chrono::seconds(10));
        EXPECT_EQ(studio.toastTone(), ToastTone::pending);
        desktop->answerOpenings(outcome);
        scheduler.runReady();
        EXPECT_TRUE(std::filesystem::exists(folder / "out.html"));
        EXPECT_TRUE(studio.toastIsError());
        EXPECT_EQ(studio.toastMessage(), "HTML Diagnostic Report exported to " + (folder / "out.html").string() +
                                             ", but no application on this desktop opened it.");
    }
}

TEST_F(ReportsAndAuditTests, AFailedWriteIsAnErrorToastAndNothingIsOpened) {
    auto& studio = viewModel();
    // A missing folder is never created for an export; a folder is never replaced by one.
    desktop->chosenPaths = {folder / "missing" / "out.html", folder.path()};
    studio.exportHTMLReport();
    runPosted();
    EXPECT_TRUE(studio.toastIsError());
    EXPECT_NE(studio.toastMessage()->find("missing"), std::string::npos) << *studio.toastMessage();
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    studio.exportJSONReport();
    runPosted();
    EXPECT_TRUE(studio.toastIsError());
    EXPECT_TRUE(desktop->openedFiles.empty());
    EXPECT_TRUE(desktop->revealedFiles.empty());
}

TEST_F(ReportsAndAuditTests, AFailedWriteSaysTheSystemsReasonInTheInterfaceLanguage) {
    auto& studio = viewModel();
    studio.setLanguage(vyra::VyraLanguage::tr);
    // Every write to /dev/full ends with "No space left on device".
    desktop->chosenPaths = {"/dev/full"};
    studio.exportHTMLReport();
    runPosted();
    EXPECT_EQ(studio.toastMessage(), "/dev/full kaydedilemedi: Aygıtta yer kalmadı");
    EXPECT_TRUE(studio.toastIsError());
}

TEST_F(ReportsAndAuditTests, ASecondAuditWhileOneRunsIsIgnoredAndTheStagesAreShown) {
    audit->setReport(auditReport({makeDrive("disk2", "A")}, SystemAuditLetterGrade::aPlus, 100, 0));
    audit->hold();
    auto& studio = viewModel();
    studio.runFullSystemAudit();
    EXPECT_TRUE(studio.isRunningFullAudit());
    EXPECT_EQ(studio.fullAuditStageText(),
              "Stage 1/3: Inspecting physical drives, S.M.A.R.T., USB bridges & APFS containers…");
    studio.runFullSystemAudit();
    audit->release();
    finishAudit();
    EXPECT_EQ(audit->audits(), 1);
    EXPECT_EQ(audit->lastKernelLogHours(), 2);
    EXPECT_EQ(studio.fullAuditStageText(), "");
    // The fixture's drive has no counters of its own.
    EXPECT_EQ(studio.toastMessage(),
              "Storage Audit complete: Grade A+ (100/100) — Not covering: S.M.A.R.T. counters of disk2 (not read).");
    EXPECT_FALSE(studio.toastIsError());
}

TEST_F(ReportsAndAuditTests, AFailedAuditSaysSoKeepsWhatIsShownAndCanBeRunAgain) {
    inspection->setDrives({makeDrive("disk2", "A")});
    refresh();
    auto& studio = viewModel();
    audit->failOnce();
    studio.runFullSystemAudit();
    finishAudit();
    EXPECT_EQ(studio.toastMessage(), "storage registry unreadable");
    EXPECT_TRUE(studio.toastIsError());
    EXPECT_EQ(studio.fullAuditStageText(), "");
    EXPECT_FALSE(studio.systemAuditReport().has_value());
    ASSERT_EQ(studio.driveReports().size(), 1u);

    audit->setReport(auditReport({makeDrive("disk2", "A")}, SystemAuditLetterGrade::b, 80, 0));
    studio.runFullSystemAudit();
    finishAudit();
    EXPECT_EQ(audit->audits(), 2);
    EXPECT_EQ(studio.toastMessage(),
              "Storage Audit complete: Grade B (80/100) — Not covering: S.M.A.R.T. counters of disk2 (not read).");
}

TEST_F(ReportsAndAuditTests, TheGradeToastNamesWhatItDidNotCoverAndIsAnErrorExactlyWhenSomethingWasCritical) {
    struct Case {
        SystemAuditLetterGrade grade;
        std::int64_t score;
        std::int64_t critical;
        vyra::VyraLanguage language;
        std::string toast;
        bool kernelLogRead = true;
    };
    const std::vector<Case> cases{
        {SystemAuditLetterGrade::a, 91, 1, vyra::VyraLanguage::en, "Storage Audit complete: Grade A (91/100)."},
        {SystemAuditLetterGrade::f, 12, 0, vyra::VyraLanguage::tr, "Disk Denetimi bitti: Not F (12/100)."},
        // A grade that could not look at the kernel log says so.
        {SystemAuditLetterGrade::aPlus, 100, 0, vyra::VyraLanguage::en,
         "Storage Audit complete: Grade A+ (100/100) — Not covering: the kernel log (not read).", false},
        {SystemAuditLetterGrade::aPlus, 100, 0, vyra::VyraLanguage::tr,
         "Disk Denetimi bitti: Not A+ (100/100) — Kapsamadığı: çekirdek günlüğü (okunamadı).", false},
    };
    auto& studio = viewModel();
    for (const auto& c : cases) {
        studio.setLanguage(c.language);
        auto report = auditReport({}, c.grade, c.score, c.critical);
        if (!c.kernelLogRead) report.kernelLogNotReadReason = "dmesg refused";
        audit->setReport(report);
        studio.runFullSystemAudit();
        finishAudit();
        EXPECT_EQ(studio.toastMessage(), c.toast);
        EXPECT_EQ(studio.toastIsError(), c.critical > 0);
    }
}

TEST_F(ReportsAndAuditTests, AnAuditReplacesTheDrivesAndKeepsSelectionAndDraftsOnAPresentDrive) {
    inspection->setDrives({makeDrive("disk2", "A"), makeDrive("disk3", "B")});
    refresh();
    auto& studio = viewModel();
    studio.setSelectedDriveID("disk3");
    studio.setDraftNote("B's label", "", "");
    ProcessDiskIOItem writer;
    writer.processName = "indexer";
    auto report = auditReport({makeDrive("disk2", "A"), makeDrive("disk4", "C")}, SystemAuditLetterGrade::b, 80, 0);
    report.topTBWWriters = {writer};
    report.kernelErrorEvents24h.resize(2);
    report.storagePanicEvents.resize(1);
    audit->setReport(report);
    studio.runFullSystemAudit();
    finishAudit();

    ASSERT_EQ(studio.driveReports().size(), 2u);
    EXPECT_EQ(studio.driveReports()[1].id, "disk4");
    EXPECT_EQ(studio.systemAuditReport()->overallScore, 80);
    EXPECT_EQ(studio.topDiskWriters().size(), 1u);
    EXPECT_EQ(studio.storageForensics().kernelLogEvents.size(), 2u);
    EXPECT_TRUE(studio.storageForensics().kernelLogHasScanned);
    EXPECT_EQ(studio.storageForensics().storagePanicEvents.size(), 1u);
    EXPECT_TRUE(studio.storageForensics().hasScannedPanics);
    EXPECT_TRUE(studio.baselineDeltas().contains("disk4"));
    EXPECT_EQ(studio.lastRefreshedAt(), scheduler.wallNow());
    // disk3 is gone: the selection moves on, and B's draft is never saved onto another drive.
    EXPECT_EQ(studio.selectedDriveID(), "disk2");
    EXPECT_EQ(studio.draftLabelText(), "");
    studio.saveDraftNoteForSelectedDrive();
    EXPECT_EQ(studio.userNote(studio.driveReports().front()), std::nullopt);

    // A writer refresh that finds no heavy writer empties the list.
    studio.refreshDiskWriters();
    runPosted();
    EXPECT_TRUE(studio.topDiskWriters().empty());
}

TEST_F(ReportsAndAuditTests, TheMarkdownSummaryNeedsAnAuditAndIsTurkishOnlyInTurkish) {
    auto& studio = viewModel();
    studio.copyAuditMarkdownSummary();
    EXPECT_TRUE(desktop->copiedTexts.empty());
    EXPECT_EQ(studio.toastMessage(), std::nullopt);

    const auto report = auditReport({}, SystemAuditLetterGrade::c, 70, 0);
    audit->setReport(report);
    studio.runFullSystemAudit();
    finishAudit();
    for (const auto language : {vyra::VyraLanguage::de, vyra::VyraLanguage::tr}) {
        studio.setLanguage(language);
        studio.copyAuditMarkdownSummary();
        EXPECT_EQ(desktop->copiedTexts.back(), report.toMarkdownSummary(language == vyra::VyraLanguage::tr));
    }
    EXPECT_NE(desktop->copiedTexts[0], desktop->copiedTexts[1]);
    EXPECT_EQ(studio.toastMessage(), "Denetim Markdown özeti panoya kopyalandı.");
}

}  // namespace
}  // namespace drevon::app::testing
