/*
 * Runs the studio's report exports and full audits against the fixture's desktop, inspection and
 * audit doubles and checks what the user is told and what is left on disk. Work started by the
 * view model does not show at once: a test lets the posted results run, then gives the desktop's
 * answer where one is due, then runs what that answer made ready. Checks between these steps see
 * the pending state, so their order matters. The audit tests set the double's report first and
 * loop until the view model says the audit is over.
 */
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

    // Fills in just the drives, the grade, the score and the critical count. The other fields keep
    // their defaults, so a test that needs kernel events or writers adds them to the returned
    // report.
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
    // No path was chosen beforehand, so both dialogs end without one. The count is asserted
    // because the lines below index into the list.
    ASSERT_EQ(desktop->saveRequests.size(), 2u);
    EXPECT_EQ(desktop->saveRequests[0].suggestedName, "Drevon-Report.html");
    EXPECT_EQ(desktop->saveRequests[0].type, SaveFileType::html);
    EXPECT_EQ(desktop->saveRequests[1].suggestedName, "Drevon-Report.json");
    EXPECT_EQ(desktop->saveRequests[1].type, SaveFileType::json);
    // Waits 50 ms for posted work and expects none: a cancelled dialog must not start a background
    // write whose result would arrive later.
    EXPECT_FALSE(scheduler.waitAndRunPosted(std::chrono::milliseconds(50))) << "a cancelled export went on";
    EXPECT_EQ(studio.toastMessage(), std::nullopt);
}

TEST_F(ReportsAndAuditTests, ASavedReportIsWrittenThenOpenedOrRevealed) {
    // The angle brackets in the name show whether the HTML export escapes text from the drive.
    inspection->setDrives({makeDrive("disk2", "Archive <1>")});
    refresh();
    auto& studio = viewModel();
    // The paths are handed out in the order the dialogs ask, so the HTML export gets the first and
    // the JSON export the second.
    desktop->chosenPaths = {folder / "out.html", folder / "out.json"};
    studio.exportHTMLReport();
    // The file is written and its opening asked for during this step. Until the desktop answers,
    // the toast may say only that it is being opened.
    runPosted();
    EXPECT_NE(testsupport::readFile(folder / "out.html").find("Archive &lt;1&gt;"), std::string::npos);
    EXPECT_EQ(desktop->openedFiles, (std::vector<std::filesystem::path>{folder / "out.html"}));
    // Opened only once the desktop says so.
    EXPECT_EQ(studio.toastMessage(), "HTML Diagnostic Report exported; opening it…");
    EXPECT_EQ(studio.toastTone(), ToastTone::pending);
    // The answer is not shown at once; it reaches the toast when the scheduler runs what is ready.
    desktop->answerOpenings(vyra::VyraLinkOutcome::opened);
    scheduler.runReady();
    EXPECT_EQ(studio.toastMessage(), "HTML Diagnostic Report exported & opened.");

    studio.exportJSONReport();
    runPosted();
    EXPECT_NE(testsupport::readFile(folder / "out.json").find("\"disk2\""), std::string::npos);
    EXPECT_EQ(desktop->revealedFiles, (std::vector<std::filesystem::path>{folder / "out.json"}));
    // The file manager may take seconds to answer, or never: the wait is said meanwhile.
    EXPECT_EQ(studio.toastMessage(), "JSON telemetry exported. Asking the file manager…");
    EXPECT_EQ(studio.toastTone(), ToastTone::pending);
    desktop->answerOpenings(vyra::VyraLinkOutcome::opened);
    scheduler.runReady();
    EXPECT_EQ(studio.toastMessage(), "JSON telemetry exported.") << "a shown file needs no second word";
    EXPECT_EQ(studio.toastTone(), ToastTone::confirmation);
}

// The desktop's later word replaces the toast: a report no application took is said to be saved only, one whose
// application failed after it was seen opening is said to have failed, and a saved file the file manager did not
// show is said to be saved but not shown, and why.
TEST_F(ReportsAndAuditTests, TheDesktopsLastWordOnASavedReportIsWhatTheToastSays) {
    auto& studio = viewModel();
    const auto html = (folder / "out.html").string();
    const auto json = (folder / "out.json").string();
    const auto notOpened = "HTML Diagnostic Report exported to " + html + ", but no application on this desktop opened it.";
    struct Case {
        bool isHTML;
        std::vector<vyra::VyraLinkOutcome> answers;  // in the order the desktop gives them
        std::string saying;
    };
    using Outcome = vyra::VyraLinkOutcome;
    // An export that no application took and one that only a browser could take share one wording.
    // The rows with two answers begin with "opened", so the failure comes after an apparent
    // success.
    const std::vector<Case> cases{
        {true, {Outcome::noApplication}, notOpened},
        {true, {Outcome::browserOnly}, notOpened},
        {true, {Outcome::failed}, "HTML Diagnostic Report exported to " + html + ", but the desktop's opener failed to open it."},
        {true, {Outcome::opened, Outcome::applicationFailed},
         "HTML Diagnostic Report exported to " + html +
             ", but the application this desktop started to open it ended with a failure."},
        {false, {Outcome::noApplication}, "JSON telemetry exported. No file manager on this desktop showed " + json + "."},
        {false, {Outcome::opened, Outcome::applicationFailed},
         "JSON telemetry exported. The file manager this desktop started for " + json + " ended with a failure."},
        {false, {Outcome::failed}, "JSON telemetry exported. The desktop's opener could not show " + json + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saying);
        // The list is set anew for each row, so a dialog gets the path that fits its kind of
        // report.
        desktop->chosenPaths = {c.isHTML ? folder / "out.html" : folder / "out.json"};
        if (c.isHTML) {
            studio.exportHTMLReport();
        } else {
            studio.exportJSONReport();
        }
        runPosted();
        // The desktop answers ten seconds after the write, and its word must still reach the toast
        // after that time.
        scheduler.advance(std::chrono::seconds(10));
        desktop->answerOpenings(c.answers.front());
        scheduler.runReady();
        // Runs only for rows with more than one answer. After "opened" the toast must not be an
        // error yet; the later failure then has to replace it.
        for (std::size_t i = 1; i < c.answers.size(); ++i) {
            EXPECT_FALSE(studio.toastIsError()) << "said to fail before the desktop said so";
            desktop->answerOpeningsAgain(c.answers[i]);
            scheduler.runReady();
        }
        EXPECT_TRUE(std::filesystem::exists(c.isHTML ? html : json));
        EXPECT_TRUE(studio.toastIsError());
        EXPECT_EQ(studio.toastMessage(), c.saying);
    }
}

TEST_F(ReportsAndAuditTests, AFailedWriteIsAnErrorToastAndNothingIsOpened) {
    auto& studio = viewModel();
    // A missing folder is never created for an export; a folder is never replaced by one.
    desktop->chosenPaths = {folder / "missing" / "out.html", folder.path()};
    studio.exportHTMLReport();
    runPosted();
    EXPECT_TRUE(studio.toastIsError());
    // The message has to name the path, so the user can tell which target failed.
    EXPECT_NE(studio.toastMessage()->find("missing"), std::string::npos) << *studio.toastMessage();
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    studio.exportJSONReport();
    runPosted();
    EXPECT_TRUE(studio.toastIsError());
    // Checked after both exports: a failed write must neither open the HTML report nor reveal the
    // JSON file.
    EXPECT_TRUE(desktop->openedFiles.empty());
    EXPECT_TRUE(desktop->revealedFiles.empty());
}

TEST_F(ReportsAndAuditTests, AFailedWriteSaysTheSystemsReasonInTheInterfaceLanguage) {
    auto& studio = viewModel();
    // The language is set before the export because the reason given by the system has to appear
    // in Turkish too, not just the sentence around it.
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
    // Holding the audit keeps the first run under way while the second call is made, so the result
    // does not depend on how fast the worker is. It has to be released before finishAudit(), which
    // loops until the run is over.
    audit->hold();
    auto& studio = viewModel();
    studio.runFullSystemAudit();
    EXPECT_TRUE(studio.isRunningFullAudit());
    EXPECT_EQ(studio.fullAuditStageText(),
              "Stage 1/3: Inspecting physical drives, S.M.A.R.T., USB bridges & APFS containers…");
    studio.runFullSystemAudit();
    audit->release();
    finishAudit();
    // One audit was counted for two calls, so the second was dropped and not queued.
    EXPECT_EQ(audit->audits(), 1);
    // The audit asks for the last 2 hours of the kernel log.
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
    // The failure applies to a single run, so the same double can deliver a report further down.
    audit->failOnce();
    studio.runFullSystemAudit();
    finishAudit();
    EXPECT_EQ(studio.toastMessage(), "storage registry unreadable");
    EXPECT_TRUE(studio.toastIsError());
    EXPECT_EQ(studio.fullAuditStageText(), "");
    // A failed run stores no audit report, and the drive from the earlier refresh stays in the
    // list.
    EXPECT_FALSE(studio.systemAuditReport().has_value());
    ASSERT_EQ(studio.driveReports().size(), 1u);

    audit->setReport(auditReport({makeDrive("disk2", "A")}, SystemAuditLetterGrade::b, 80, 0));
    // This call would be ignored if the failed run had left the studio marked as busy; the count
    // of 2 shows that it went through.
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
        // Rows that leave this out count as having read the kernel log.
        bool kernelLogRead = true;
    };
    // The first two rows set grade against findings: an A with one critical finding is an error,
    // while an F with none is not. The tone follows the count, never the letter.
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
        // The report has no drives, so the toast has no unread S.M.A.R.T. counters to name and the
        // kernel log is the one gap it can tell.
        auto report = auditReport({}, c.grade, c.score, c.critical);
        // The reason itself is not expected in the toast, which says only that the log was not
        // read.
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
    // disk3 is selected and has an unsaved draft, and the audit's report below no longer lists it.
    studio.setSelectedDriveID("disk3");
    studio.setDraftNote("B's label", "", "");
    ProcessDiskIOItem writer;
    writer.processName = "indexer";
    auto report = auditReport({makeDrive("disk2", "A"), makeDrive("disk4", "C")}, SystemAuditLetterGrade::b, 80, 0);
    report.topTBWWriters = {writer};
    // Default-made events are enough here, since the checks look at their number only.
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
    // disk4 was unknown before the audit, so its entry shows that the baselines are worked out
    // again for the new list.
    EXPECT_TRUE(studio.baselineDeltas().contains("disk4"));
    // Both sides come from the test scheduler's clock, which is why the times can be compared for
    // equality.
    EXPECT_EQ(studio.lastRefreshedAt(), scheduler.wallNow());
    // disk3 is gone: the selection moves on, and B's draft is never saved onto another drive.
    EXPECT_EQ(studio.selectedDriveID(), "disk2");
    EXPECT_EQ(studio.draftLabelText(), "");
    // With disk2 now selected, saving must find an empty draft. Had the text "B's label" survived
    // the move, it would become a note on disk2.
    studio.saveDraftNoteForSelectedDrive();
    EXPECT_EQ(studio.userNote(studio.driveReports().front()), std::nullopt);

    // A writer refresh that finds no heavy writer empties the list.
    studio.refreshDiskWriters();
    runPosted();
    EXPECT_TRUE(studio.topDiskWriters().empty());
}

TEST_F(ReportsAndAuditTests, TheMarkdownSummaryNeedsAnAuditAndIsTurkishOnlyInTurkish) {
    auto& studio = viewModel();
    // Without an audit there is nothing to copy, and the call stays silent instead of showing an
    // error.
    studio.copyAuditMarkdownSummary();
    EXPECT_TRUE(desktop->copiedTexts.empty());
    EXPECT_EQ(studio.toastMessage(), std::nullopt);

    const auto report = auditReport({}, SystemAuditLetterGrade::c, 70, 0);
    audit->setReport(report);
    studio.runFullSystemAudit();
    finishAudit();
    // The audit ran before either language was set, so the summary has to be built when it is
    // copied. German stands for the languages other than Turkish: it gets the text made with the
    // Turkish flag off.
    for (const auto language : {vyra::VyraLanguage::de, vyra::VyraLanguage::tr}) {
        studio.setLanguage(language);
        studio.copyAuditMarkdownSummary();
        EXPECT_EQ(desktop->copiedTexts.back(), report.toMarkdownSummary(language == vyra::VyraLanguage::tr));
    }
    // The two texts must differ, or the comparison in the loop could not tell the languages apart.
    EXPECT_NE(desktop->copiedTexts[0], desktop->copiedTexts[1]);
    // The last pass was the Turkish one, so the toast is in Turkish as well.
    EXPECT_EQ(studio.toastMessage(), "Denetim Markdown özeti panoya kopyalandı.");
}

}  // namespace
}  // namespace drevon::app::testing
