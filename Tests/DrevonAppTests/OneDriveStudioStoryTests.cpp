// A drive that keeps no counters of its own, whose kernel log holds failed reads of its medium, as the studio shows
// it: the drive the studio keeps is the one the tool describes (score, grade, alerts, the log's counts), and every
// card that tells of the drive tells those reads, none calling its health an estimate of nothing read or finding no
// fault in what it read. The tool's own forms are held to the same story in OneDriveStoryTests.cpp.

#include <QApplication>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DrevonApp/Controllers/MenuBarStatusItemController.hpp"
#include "DrevonApp/Controllers/MenuBarStatusTooltip.hpp"
#include "DrevonApp/Controllers/StudioWindowController.hpp"
#include "DrevonApp/Views/EarlyFailurePresentation.hpp"
#include "DrevonApp/Views/FleetMatrixPresentation.hpp"
#include "DrevonApp/Views/HealthOverviewPresentation.hpp"
#include "DrevonApp/Views/MenuBarPopoverPresentation.hpp"
#include "DrevonApp/Views/ShownHealth.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "StudioSupport/ShownStudio.hpp"
#include "StudioSupport/SimulatedStudio.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/MachineWithFailedReads.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/PaintedTexts.hpp"
#include "UISupport/QtTestApplication.hpp"

namespace {

using namespace drevon;
using namespace drevon::app;
using vyra::VyraLanguage;

bool isTurkish(VyraLanguage language) { return language == VyraLanguage::tr; }

// What no place may say of a drive whose log holds failed reads of its medium, in either language.
const std::vector<std::string> kUntold = {
    std::string(kHealthEstimateNothingReadEN), std::string(kHealthEstimateNothingReadTR),
    "No Root-Cause Faults in What Was Read", "Okunan Verilerde Kök Neden Arızası Yok", "Healthy", "Sağlıklı"};

// Checks both sides at once: the told phrase must be present and every untold phrase absent, so a
// card that tells the errors but also calls the drive healthy still fails.
void expectTold(const std::string& shown, const std::string& told) {
    EXPECT_NE(shown.find(told), std::string::npos) << "missing \"" << told << "\" in: " << shown;
    for (const auto& untold : kUntold) EXPECT_EQ(shown.find(untold), std::string::npos) << untold << " in: " << shown;
}

// The line breaks keep separate runs of text apart, so a phrase searched for later has to stand
// within one run and cannot arise from two neighbours.
QString drawnText(const std::vector<testsupport::WidgetDrawing>& drawings) {
    QStringList texts;
    for (const auto& drawing : drawings) {
        for (const auto& text : drawing.texts) texts << text.text;
        texts << testsupport::spokenAbout(*drawing.widget);
    }
    return texts.join(QLatin1Char('\n'));
}

// Puts one simulated machine before two observers: the command-line tool, whose JSON is kept in
// toolsDrive_, and the studio, whose view model the tests read. Both get the same folder, so a
// difference between them comes from the programs and not from their input.
class OneDriveStudioStory : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before any widget is created, so this comes first.
        testsupport::qtApplication();
        machine_ = testsupport::machineWithFailedReads(folder_.path());
        testsupport::ProgramOptions options;
        options.machine = machine_;
        // Points the tool's data home into the temporary folder, away from the data of the user
        // running the tests.
        options.environment["XDG_DATA_HOME"] = (folder_ / "data").string();
        const auto run = testsupport::drevon({"status", "disk0", "--json"}, options);
        toolsDrive_ = host::parseJson(run.standardOutput).at("drives").at(0);
        // Confirms that the entry taken is the drive asked for, and prints the tool's output if it
        // is not.
        ASSERT_EQ(toolsDrive_.at("id"), "disk0") << run.standardOutput << run.standardError;

        studio_ = testsupport::studioOnMachineFolder(machine_);
        // drive() takes the front of this list without looking, so the list must not be empty.
        ASSERT_EQ(studio_->viewModel->driveReports().size(), 1u);
    }

    const DriveDiagnosticReport& drive() const { return studio_->viewModel->driveReports().front(); }

    // Members are destroyed in reverse order, so the studio is gone before the folder that its
    // machine was built in.
    testsupport::TempDir folder_{"drevon-studio-story"};
    std::filesystem::path machine_;
    host::Json toolsDrive_;
    std::unique_ptr<testsupport::SimulatedStudio> studio_;
};

TEST_F(OneDriveStudioStory, TheStudiosDriveIsTheOneTheToolDescribes) {
    // The studio's drive is encoded to JSON so that both sides can be compared under the same
    // keys.
    host::Json studios;
    host::encodeValue(studios, drive());
    for (const char* key : {"healthScore", "healthGrade", "healthEstimatedWithNothingRead", "loggedKernelErrors"}) {
        EXPECT_EQ(studios.at(key), toolsDrive_.at(key)) << key;
    }
    // Equality alone would also hold if both programs missed the errors; the fixed count of 4
    // rules that out.
    EXPECT_EQ(studios.at("loggedKernelErrors").at("critical"), 4);
    // The same alerts; their advice names the tool as each program runs it.
    const auto& alerts = studios.at("earlyFailureWarnings");
    // The sizes must match before the loop, which uses one index for both lists. Comparing by
    // position also requires the same order of alerts.
    ASSERT_EQ(alerts.size(), toolsDrive_.at("earlyFailureWarnings").size());
    for (std::size_t i = 0; i < alerts.size(); ++i) {
        for (const char* key : {"id", "severity", "titleEN", "titleTR", "detailEN", "detailTR"}) {
            EXPECT_EQ(alerts[i].at(key), toolsDrive_.at("earlyFailureWarnings")[i].at(key)) << key;
        }
    }
}

TEST_F(OneDriveStudioStory, EveryCardTellsTheLoggedReadErrors) {
    auto& viewModel = *studio_->viewModel;
    const auto score = std::to_string(*drive().healthScore);
    const auto& alert = drive().earlyFailureWarnings.at(0);

    using Words = std::vector<std::string>;
    // One row of the table: shown builds a card's text in a language and told lists the phrases it
    // must contain. Both are functions because the text is produced anew for each language, after
    // the view model has been switched.
    struct Card {
        std::string name;
        std::function<std::string(VyraLanguage)> shown;
        std::function<Words(VyraLanguage)> told;
    };
    const auto grade = [&](VyraLanguage l) { return gradeLabel(drive().healthGrade, l); };
    // The short tag for a fault of the medium, which the popover row must carry as its triage;
    // another fault domain's tag would not satisfy the check.
    const auto mediaRisk = [&](VyraLanguage l) { return menuTriageShortTag(FaultDomainKind::mediaSurface, l); };
    // The expected words follow each card's own form. Turkish puts the percent sign first, so a
    // score of 40 would be looked for as %40 in Turkish and 40% in English, while the popover,
    // tooltip and matrix rows need only the bare number.
    const std::vector<Card> cards = {
        {"sidebar and header health", [&](VyraLanguage l) { return *driveHealthText(drive(), l); },
         [&](VyraLanguage l) { return Words{isTurkish(l) ? "%" + score : score + "%"}; }},
        {"hero badge and ring",
         [&](VyraLanguage l) {
             // Grade and ring caption are joined, so the grade may stand in either, while an
             // untold phrase in either fails the card.
             const auto labels = heroHealthLabels(drive(), l);
             return labels.grade + " · " + labels.ringCaption;
         },
         [&](VyraLanguage l) { return Words{grade(l)}; }},
        {"early-failure banner",
         [&](VyraLanguage l) {
             const auto text = earlyFailureCardText(alert, l);
             return text.title + " · " + text.detail;
         },
         [&](VyraLanguage l) { return Words{isTurkish(l) ? alert.titleTR : alert.titleEN}; }},
        {"four-pillar card",
         [&](VyraLanguage l) {
             // Headline and all pillar summaries go into one text: the failed requests may be told
             // by whichever pillar holds them, and no pillar may claim to have found no fault.
             const auto report = *viewModel.selectedDriveFaultIsolation();
             auto text = isTurkish(l) ? report.headlineTR : report.headlineEN;
             for (const auto& pillar : report.pillars) {
                 text += " · " + (isTurkish(l) ? pillar.summaryTR : pillar.summaryEN);
             }
             return text;
         },
         [](VyraLanguage l) {
             // The 4 is the count of critical kernel errors that the comparison with the tool also
             // requires.
             return Words{isTurkish(l) ? "Çekirdek günlüğünde 4 başarısız okuma/yazma isteği"
                                       : "4 failed read/write request(s) in the kernel log"};
         }},
        {"popover row",
         [&](VyraLanguage) {
             // The rows take their language from the view model, not from an argument, which is
             // why the lambda ignores its own.
             const auto row = popoverDriveRows(viewModel).at(0);
             return row.scoreText + " " + row.scoreDetail + " " + row.triageText;
         },
         [&](VyraLanguage l) { return Words{score, mediaRisk(l)}; }},
        {"tray tooltip", [&](VyraLanguage) { return menuBarWorstDriveText(viewModel); },
         [&](VyraLanguage l) { return Words{score, isTurkish(l) ? "1 kritik" : "1 critical"}; }},
        {"drive matrix",
         [&](VyraLanguage l) {
             const auto row = fleetMatrixRow(drive(), "/dev/vda (disk0)", l);
             return row.health.text + " " + row.health.detail;
         },
         [&](VyraLanguage) { return Words{score}; }},
    };
    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        // Has to precede the cards: the popover row and the tray tooltip are built from the view
        // model's current language.
        viewModel.setLanguage(language);
        for (const auto& card : cards) {
            SCOPED_TRACE(card.name + (isTurkish(language) ? " (tr)" : " (en)"));
            const auto shown = card.shown(language);
            for (const auto& told : card.told(language)) expectTold(shown, told);
        }
    }
}

// Whichever widget comes to show the drive: nothing the window or the popover draws calls it unread or clean.
TEST_F(OneDriveStudioStory, NoDrawnPlaceCallsTheDriveUnreadOrClean) {
    auto& viewModel = *studio_->viewModel;
    testsupport::ShownStudio shown(viewModel);
    auto& window = shown.window;
    auto& tray = shown.tray;
    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        viewModel.setLanguage(language);
        // Holds finished strings rather than drawings, because the widgets of one tab need not
        // outlive the switch to the next.
        std::vector<std::pair<std::string, QString>> views;
        for (const auto tab : allCases(host::Tag<DrevonTab>{})) {
            viewModel.setActiveTab(tab);
            // Drawings are taken only after the studio has settled on the chosen tab; otherwise
            // they could still be those of the tab before.
            testsupport::settleStudio();
            views.emplace_back(rawValue(tab), drawnText(testsupport::widgetDrawings(*window.window())));
        }
        tray.togglePopover();
        testsupport::settleStudio();
        ASSERT_NE(tray.popoverView(), nullptr);
        views.emplace_back("popover", drawnText(testsupport::widgetDrawings(*tray.popoverView())));
        // Closes the popover again, so the first toggle in the next language opens it rather than
        // shuts it.
        tray.togglePopover();
        testsupport::settleStudio();
        // The tray icon is no widget and has no drawing to collect, so its tooltip is read
        // directly.
        views.emplace_back("tray tooltip", tray.trayIcon()->toolTip());

        const auto& alert = drive().earlyFailureWarnings.at(0);
        // Gathered over all views of a language: a single view showing the alert's title is
        // enough.
        bool alertShown = false;
        for (const auto& [view, shown] : views) {
            SCOPED_TRACE(view + (isTurkish(language) ? " (tr)" : " (en)"));
            for (const auto& untold : kUntold) {
                if (untold == "Healthy" || untold == "Sağlıklı") continue;  // a word other rows use of themselves
                EXPECT_FALSE(shown.contains(QString::fromStdString(untold))) << untold << " in:\n" << shown.toStdString();
            }
            alertShown |= shown.contains(QString::fromStdString(isTurkish(language) ? alert.titleTR : alert.titleEN));
        }
        // Also keeps the checks above from passing on nothing: if no text had been collected, no
        // forbidden phrase would be found, but the alert's title would be missing too.
        EXPECT_TRUE(alertShown);
    }
}


// Processes that name themselves after a storage line (the 15 bytes the kernel keeps of a name) and crash inside a
// file named with every word a failure is graded by: the studio's drive is the one the kernel's own lines made it.
TEST(OneDriveStudioStoryOfCrashes, ACrashNamedAfterAStorageLineChangesNoCard) {
    testsupport::qtApplication();
    const testsupport::TempDir folder("drevon-studio-crashes");
    const auto machine = testsupport::machineWithFailedReads(folder.path());
    // Opens a new studio at each call, so the log is read afresh, and returns JSON that outlives
    // that studio. The size check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    const auto shownDrive = [&] {
        const auto studio = testsupport::studioOnMachineFolder(machine);
        EXPECT_EQ(studio->viewModel->driveReports().size(), 1u);
        host::Json drive;
        host::encodeValue(drive, studio->viewModel->driveReports().front());
        return drive;
    };
    const auto before = shownDrive();
    // The comparison needs a drive with logged errors to begin with; 4 must be there before the
    // crashes are added.
    ASSERT_EQ(before.at("loggedKernelErrors").at("critical"), 4);

    std::string crashes;
    int pid = 22289;
    for (const std::string name : {"ata1: cmd 00/", "ata1.0: cmd 00/", "ata1: error: { ", "ata2: cmd 60/",
                                   "I/O error, dev ", "I/O error vda", "critical medium", "disk0: I/O erro",
                                   "vda: media erro", "sd 0:0:0:0: [vd", "Buffer I/O erro", "nvme0n1: Read(0"}) {
        // The minute's last digit is 1 plus the pid modulo 8, so it stays between 1 and 8 and the
        // time stays valid. With pid 22289 the remainder is 1, giving 21:42.
        const auto at = "2026-12-16 21:4" + std::to_string(1 + pid % 8) + ":30.000 E  kernel[0:0] ";
        // In this form the process name opens the kernel's message, just where a real storage line
        // would begin. The first name gets pid 22290 here and 22291 in the line below.
        crashes += at + name + "[" + std::to_string(++pid) +
                   "]: segfault at 0 ip 00007f2a1c000000 sp 00007ffd5e3c1a40 error 4 in media error uncorrectable "
                   "corrupt timeout reset disk0[7f2a1c000000+1000]\n";
        // The second form puts the name behind a traps: prefix, so a storage phrase in the middle
        // of a message is tried as well.
        crashes += at + "traps: " + name + "[" + std::to_string(++pid) +
                   "] trap invalid opcode ip:55d3c2a1b139 sp:7ffd5e3c1a40 error:0 in media error disk0"
                   "[55d3c2a1b000+1000]\n";
    }
    const auto log = machine / "log" / "show.txt";
    // The crashes are appended to the existing log, so the genuine failed reads remain and must
    // still be counted.
    testsupport::writeFile(log, testsupport::readFile(log) + crashes);

    const auto after = shownDrive();
    // A crash line taken for a storage error would raise the logged counts, and could add an alert
    // or lower the score and grade; all four must stay as they were.
    for (const char* key : {"healthScore", "healthGrade", "loggedKernelErrors", "earlyFailureWarnings"}) {
        EXPECT_EQ(after.at(key), before.at(key)) << key;
    }
}

}  // namespace
