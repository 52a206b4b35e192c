// The history tab as a whole: which cards it shows, the list buttons clearing at once, and the two reports
// exported through the tab's buttons, opened in a browser and parsed.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>

#include <unistd.h>

#include <filesystem>

#include "DrevonApp/Views/AuditAndExportCards.hpp"
#include "DrevonApp/Views/FleetMatrixCard.hpp"
#include "DrevonApp/Views/HistoryAndSettingsViews.hpp"
#include "DrevonApp/Views/StoredHistoryCards.hpp"
#include "DrevonApp/Views/TrendChartCard.hpp"
#include "DrevonCore/Engine/SystemStorageAuditEngine.hpp"
#include "DrevonCore/Services/HealthHistoryStore.hpp"
#include "DrevonCore/Services/SurfaceScanHistoryStore.hpp"
#include "HostPlatform/Clock.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "StudioFixture.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraButton.hpp"

namespace drevon::app {
namespace {

using namespace std::chrono_literals;
using testing::makeDrive;

// Tests that need saved history write it first and only then build the tab, because the tab takes
// viewModel() in its constructor and the model has to find the files already there.
class HistoryTabTests : public testing::StudioFixture {
protected:
    // A QWidget can't be built before the application object exists, so it is made here, ahead of
    // any test body.
    void SetUp() override { testsupport::qtApplication(); }

    // Points of the drives recorded an hour apart, before the view model loads them.
    void recordHistory(const std::vector<DriveDiagnosticReport>& drives, int times) {
        // The clock is moved by hand, so the points lie an hour apart without any waiting.
        host::ManualClock clock;
        HealthHistoryStore store(historyFolder, 500, clock);
        for (int time = 0; time < times; ++time) {
            auto changed = drives;
            // The score drops by one each round: 30 rounds record 100 down to 71, so no two rounds
            // of a drive look alike.
            for (auto& drive : changed) drive.healthScore = 100 - time;
            // A fatal assertion in a helper leaves only the helper. The test is marked failed but
            // goes on with a shorter history.
            ASSERT_FALSE(store.record(changed, 0).writeError);
            clock.advance(1h);
        }
    }

    void recordScans(int count) {
        SurfaceScanHistoryStore store(historyFolder, 50);
        for (int index = 0; index < count; ++index) {
            SurfaceScanSummary summary;
            summary.targetDisplayName = "Scan " + std::to_string(index);
            summary.completedCells = 1;
            ASSERT_FALSE(store.append(summary, "key", "disk2").writeError);
        }
    }
};

TEST_F(HistoryTabTests, WithoutDrivesOrHistoryOnlyTheAuditExportAndHistoryCardsShow) {
    QWidget window;
    HistoryAndReportsView tab(viewModel(), &window);
    EXPECT_FALSE(tab.auditCard()->isHidden());
    EXPECT_FALSE(tab.exportCard()->isHidden());
    EXPECT_TRUE(tab.fleetCard()->isHidden());
    EXPECT_TRUE(tab.trendCard()->isHidden());
    EXPECT_TRUE(tab.savedScansCard()->isHidden());
    EXPECT_FALSE(tab.historyCard()->isHidden());
    EXPECT_TRUE(tab.historyCard()->clearButton()->isHidden());
    // The exports stay available with no drive and while an audit runs.
    audit->hold();
    // The audit is held before it starts, so it can't end before the buttons are checked. It must
    // be released before the wait below, which would otherwise wait for a run that cannot finish.
    viewModel().runFullSystemAudit();
    EXPECT_FALSE(tab.auditCard()->runButton()->isEnabled());
    EXPECT_TRUE(tab.exportCard()->htmlButton()->isEnabled());
    EXPECT_TRUE(tab.exportCard()->jsonButton()->isEnabled());
    audit->release();
    runPostedUntil([&] { return !viewModel().isRunningFullAudit(); });
    EXPECT_TRUE(tab.auditCard()->runButton()->isEnabled());
}

// The grade of an audit that could not read the kernel log says so right beside it; one that read everything
// shows its grade alone.
TEST_F(HistoryTabTests, TheAuditCardNamesWhatItsGradeDidNotCover) {
    QWidget window;
    HistoryAndReportsView tab(viewModel(), &window);
    // Returns no value when the card has no such label at all, which is different from a label
    // with empty text. The kernel log flag is the only input that changes between calls.
    const auto coverageAfterAudit = [&](bool kernelLogRead) -> std::optional<std::string> {
        audit->setReport(SystemStorageAuditEngine::evaluateAudit("studio", {}, {{}, 2, kernelLogRead}, {}, {}, 1));
        viewModel().runFullSystemAudit();
        runPostedUntil([&] { return !viewModel().isRunningFullAudit(); });
        const auto* line = tab.auditCard()->findChild<QLabel*>("auditGradeCoverage");
        if (line == nullptr) return std::nullopt;
        return line->text().toStdString();
    };
    // The uncovered grade comes first, so the second audit in the same card also proves that the
    // line goes away again.
    EXPECT_EQ(coverageAfterAudit(false), "Not covering: the kernel log (not read)");
    EXPECT_EQ(coverageAfterAudit(true), std::nullopt);
}

TEST_F(HistoryTabTests, TheListsAreCappedAndTheirButtonsClearAtOnce) {
    // Two drives over 30 rounds give 60 points for 40 rows, and 27 scans are recorded for 20 rows,
    // so both lists have to cut something off.
    recordHistory({makeDrive("disk2", "Archive"), makeDrive("disk3", "Backup")}, 30);
    recordScans(27);
    QWidget window;
    HistoryAndReportsView tab(viewModel(), &window);
    EXPECT_EQ(tab.savedScansCard()->shownRowCount(), 20);
    EXPECT_EQ(tab.historyCard()->shownRowCount(), 40);

    // No posted work is run between a click and its checks, so clearing has to happen inside the
    // click itself.
    tab.savedScansCard()->clearButton()->click();
    EXPECT_TRUE(tab.savedScansCard()->isHidden());
    tab.historyCard()->clearButton()->click();
    // The history card stays with no rows and hides just its button, while the saved scans card
    // above disappears as a whole.
    EXPECT_EQ(tab.historyCard()->shownRowCount(), 0);
    EXPECT_TRUE(tab.historyCard()->clearButton()->isHidden());
    EXPECT_TRUE(viewModel().historySnapshots().empty());
    EXPECT_EQ(viewModel().toastMessage(), "Health history cleared.");
}

TEST_F(HistoryTabTests, TheExportButtonsWriteAReportABrowserOpensAndABundleThatParses) {
    // The name holds each character that matters to markup: angle brackets, an ampersand and
    // quotes.
    inspection->setDrives({makeDrive("disk2", "Archive <Drive> & \"Co\"")});
    refresh();
    QWidget window;
    HistoryAndReportsView tab(viewModel(), &window);
    // The paths stand in the order of the clicks below: the report first, then the bundle.
    desktop->chosenPaths = {folder / "report.html", folder / "bundle.json"};
    tab.exportCard()->htmlButton()->click();
    // The report ends by being opened and the bundle by being revealed. Waiting for these makes
    // sure the files are written before they are read.
    runPostedUntil([&] { return desktop->openedFiles.size() == 1; });
    tab.exportCard()->jsonButton()->click();
    runPostedUntil([&] { return desktop->revealedFiles.size() == 1; });

    const auto bundle = host::parseJson(testsupport::readFile(folder / "bundle.json"));
    ASSERT_TRUE(bundle.is_object());
    EXPECT_NE(bundle.dump().find("disk2"), std::string::npos);

    const std::filesystem::path chromium = "/usr/bin/chromium";
    // The skip leaves the test here, after the bundle has been checked, so that half still counts
    // on a machine without the browser.
    if (!std::filesystem::exists(chromium)) GTEST_SKIP() << "no Chromium to open the report in";
    // A profile folder of its own keeps the run away from the user's profile and from a browser
    // already open on it.
    testsupport::TempDir profile("drevon-chromium");
    QProcess browser;
    QStringList arguments{"--headless", "--disable-gpu", "--user-data-dir=" + QString::fromStdString(profile.path()),
                          "--dump-dom", QString::fromStdString("file://" + (folder / "report.html").string())};
    // Chromium refuses to start as root while its sandbox is on.
    if (::geteuid() == 0) arguments.prepend("--no-sandbox");
    browser.start(QString::fromStdString(chromium.string()), arguments);
    ASSERT_TRUE(browser.waitForFinished(60'000)) << "Chromium did not finish";
    const auto dom = browser.readAllStandardOutput().toStdString();
    EXPECT_EQ(browser.exitCode(), 0) << browser.readAllStandardError().toStdString();
    EXPECT_NE(dom.find("<body"), std::string::npos) << dom.substr(0, 400);
    // The model name is text in the page, not markup.
    EXPECT_NE(dom.find("Archive &lt;Drive&gt; &amp; \"Co\""), std::string::npos);
    // The dump is the page written out again after parsing. Text nodes get their brackets and
    // ampersands escaped but keep plain quotes. An unescaped name would have become an element,
    // and the HTML parser lowers tag names, hence the lower-case search.
    EXPECT_EQ(dom.find("<drive>"), std::string::npos);
}

}  // namespace
}  // namespace drevon::app
