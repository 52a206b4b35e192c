/*
 * Exercises the studio's window, its views and its tray item inside one process, without a real
 * desktop. Each test takes the view model from the fixture, builds a view or controller on it,
 * acts through clicks, sent events or model calls, and then compares widget state with model
 * state. Drive data enters through the fixture's inspection and reaches the widgets on a refresh;
 * toast times come from its scheduler, which a test advances by hand. Layout changes and deferred
 * deletions take effect when settle runs, so many checks come after it.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QUrl>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "DrevonApp/App/DrevonMainMenu.hpp"
#include "DrevonApp/Controllers/MenuBarStatusItemController.hpp"
#include "DrevonApp/Controllers/MenuBarStatusTooltip.hpp"
#include "DrevonApp/Controllers/StudioWindowController.hpp"
#include "DrevonApp/Views/DriveHealthOverviewView.hpp"
#include "DrevonApp/Views/HistoryAndSettingsViews.hpp"
#include "DrevonApp/Views/IntegrityAndStressView.hpp"
#include "DrevonApp/Views/MainRedidIvuzuvView.hpp"
#include "DrevonApp/Views/MenuBarPopoverDriveRow.hpp"
#include "DrevonApp/Views/MenuBarSmartPopoverView.hpp"
#include "DrevonApp/Views/SidebarDriveCard.hpp"
#include "DrevonApp/Views/SidebarNavButton.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartShimmerBar.hpp"
#include "DrevonApp/Views/SmartSidebarView.hpp"
#include "DrevonApp/Views/StudioContentArea.hpp"
#include "DrevonApp/Views/StudioHeaderBar.hpp"
#include "DrevonApp/Views/StudioToastBanner.hpp"
#include "DrevonApp/Views/SurfaceScanView.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "UISupport/ChildWidgets.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraLanguageMenuButton.hpp"
#include "VyraKitUITests/LanguagePreference.hpp"

namespace drevon::app::testing {
namespace {

using testsupport::childrenOf;

// An external drive unless asked otherwise. The grade is derived from the score so that the two
// cannot disagree, and the name is "Drive " plus the id, a prefix the sidebar layout test relies
// on to tell the name label from the others.
DriveDiagnosticReport drive(const std::string& id, std::int64_t score, bool internal = false) {
    auto report = makeDrive(id, "Drive " + id);
    report.smartSource = SmartTelemetrySource::smartctlJSON;  // a measured score, not an estimate
    report.healthScore = score;
    report.healthGrade = driveHealthGradeFrom(score);
    report.physicalDisk.isInternal = internal;
    return report;
}

class StudioWindowTests : public StudioFixture {
protected:
    // Widgets need an application object, so it is made here, before a test body builds its first
    // view.
    StudioWindowTests() { testsupport::qtApplication(); }
    // A window closed here keeps its frame in this process's settings; later tests lay out a new program's
    // window, which starts without one.
    ~StudioWindowTests() override { forgetSavedFrame(); }

    // Laid out at a size, as on screen.
    static void showAt(QWidget& widget, QSize size) {
        // The widget counts as shown and is laid out, but no window appears on a screen.
        // Visibility and geometry can then be checked as for a real window.
        widget.setAttribute(Qt::WA_DontShowOnScreen);
        widget.resize(size);
        widget.show();
    }

    static void forgetSavedFrame() {
        // Removing a key that is not there does nothing, so this may run before any window has
        // been closed as well as after.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Brantovel", "Drevon").remove(studioWindowFrameKey);
    }

    // Lets deferred deletions and zero timers run.
    static void settle() {
        // Outside a running event loop, processEvents leaves objects passed to deleteLater alive,
        // so their deletion is sent explicitly. It goes first, so that the events handled next see
        // the widget tree without them; an object marked for deletion during those events waits
        // for the next call.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

TEST_F(StudioWindowTests, TheContentFollowsTheActiveTabAndTheSidebarSwitchesIt) {
    auto& studio = viewModel();
    MainRedidIvuzuvView view(studio);
    auto* content = view.contentArea();
    // The argument serves only to name the view type, which is why null pointers are passed: it is
    // never dereferenced. If there is no active view, the cast yields null and the answer is
    // false.
    const auto shows = [&]<class Tab>(Tab*) { return dynamic_cast<Tab*>(content->activeTabView()) != nullptr; };
    EXPECT_TRUE(shows(static_cast<DriveHealthOverviewView*>(nullptr)));
    studio.setActiveTab(DrevonTab::surfaceScan);
    EXPECT_TRUE(shows(static_cast<SurfaceScanView*>(nullptr)));
    studio.setActiveTab(DrevonTab::integrityAndStress);
    EXPECT_TRUE(shows(static_cast<IntegrityAndStressView*>(nullptr)));
    studio.setActiveTab(DrevonTab::historyAndReports);
    EXPECT_TRUE(shows(static_cast<HistoryAndReportsView*>(nullptr)));

    const auto entries = childrenOf<SidebarNavButton>(*view.sidebar());
    // Stops the test here if the count is off, since back() on an empty list would be undefined.
    // The last entry is the one that must lead to the settings tab.
    ASSERT_EQ(entries.size(), 5u);
    entries.back()->click();
    EXPECT_EQ(studio.activeTab(), DrevonTab::settings);
    EXPECT_TRUE(shows(static_cast<SmartSettingsView*>(nullptr)));
    // Views replaced by the tab switches may still be waiting for deferred deletion and would be
    // counted below.
    settle();
    // Only the active tab's view exists.
    EXPECT_EQ(childrenOf<HistoryAndReportsView>(view).size(), 0u);
}

TEST_F(StudioWindowTests, AToastShowsUntilClosedAndItsCancelledTimerSparesTheNextOne) {
    auto& studio = viewModel();
    MainRedidIvuzuvView view(studio);
    showAt(view, QSize(1260, 800));
    auto* banner = view.contentArea()->toastBanner();
    EXPECT_TRUE(banner->isHidden());

    // The message carries markup characters, and the banner must hand it back unchanged, tags
    // included.
    studio.showToast("Export failed: <b>disk full</b>", true);
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(banner->message(), "Export failed: <b>disk full</b>");
    EXPECT_TRUE(banner->isError());
    EXPECT_LE(banner->plate().width(), StudioToastBanner::maximumBannerWidth);

    scheduler.advance(std::chrono::seconds(1));
    // Closing must clear the toast in the model as well as hide the banner, one second into the
    // first toast's time.
    banner->closeButton()->click();
    EXPECT_EQ(studio.toastMessage(), std::nullopt);
    EXPECT_TRUE(banner->isHidden());

    scheduler.advance(std::chrono::seconds(1));
    studio.showToast("Saved.", false);
    // The clock now stands 4.6 s after the first toast and 2.6 s after the second. Had closing
    // left the first timer running, it would have cleared "Saved." by now.
    scheduler.advance(std::chrono::milliseconds(2600));  // past the first toast's end
    EXPECT_EQ(studio.toastMessage(), "Saved.");
    // The second toast is now 4.6 s old and must have ended by its own timer.
    scheduler.advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(studio.toastMessage(), std::nullopt);
    EXPECT_TRUE(banner->isHidden());
}

TEST_F(StudioWindowTests, ALongToastWrapsWithinTheWidestBanner) {
    auto& studio = viewModel();
    MainRedidIvuzuvView view(studio);
    showAt(view, QSize(1260, 800));
    // The inserts run in turn, each shifting what follows: the space put at 300 moves to 301 when
    // one goes in at 150. The result is four words of 150, 150, 148 and 152 letters, far more than
    // the banner's line limit can hold.
    studio.showToast(std::string(600, 'w').insert(300, " ").insert(150, " ").insert(450, " "), false);
    auto* banner = view.contentArea()->toastBanner();
    EXPECT_EQ(banner->plate().width(), StudioToastBanner::maximumBannerWidth);
    // Lines depend on the width they are broken for, so the plate's actual width is passed rather
    // than the maximum.
    const auto lines = banner->shownLines(banner->plate().width());
    ASSERT_EQ(lines.size(), StudioToastBanner::maximumLines);
    // U+2026, the ellipsis, marks that an ordinary toast was cut at the line limit.
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
    // The height of a banner at its line limit, kept as a yardstick: the short toast must come out
    // lower and the uncut error higher.
    const auto threeLines = banner->height();
    studio.showToast("Short.", false);
    EXPECT_LT(banner->plate().width(), StudioToastBanner::maximumBannerWidth);
    EXPECT_LT(banner->height(), threeLines);
    EXPECT_EQ(banner->shownLines(banner->plate().width()), QStringList{"Short."});

    // An error is never cut: every character stands on one of its lines (a path may break anywhere).
    const std::string longError = "Could not save /home/user/Documents/Drevon-Report.html: " +
                                  std::string(40, 'x') + " the volume is full" + std::string(20, ' ') +
                                  "free some space and try again, or choose another folder on a disk with room to "
                                  "spare; the report was not written and nothing was changed.";
    studio.showToast(longError + " " + longError, true);
    const auto errorLines = banner->shownLines(banner->plate().width());
    EXPECT_GT(errorLines.size(), StudioToastBanner::maximumLines);
    EXPECT_FALSE(errorLines.back().endsWith(QChar(0x2026)));
    // A line break may swallow the spaces around it, so both sides are compared without spaces.
    // Every other character must still be there, in order.
    const auto withoutSpaces = [](QString text) { return text.remove(' '); };
    EXPECT_EQ(withoutSpaces(errorLines.join(QString())), withoutSpaces(QString::fromStdString(longError + " " + longError)));
    EXPECT_GT(banner->height(), threeLines);
}

TEST_F(StudioWindowTests, HeaderActionsWaitForDrives) {
    auto& studio = viewModel();
    StudioHeaderBar header(studio);
    EXPECT_FALSE(header.reportButton()->isEnabled());
    EXPECT_FALSE(header.auditButton()->isEnabled());
    // Refresh needs no drives, since it is the way to find them; the report and the audit have
    // nothing to work on until one is listed.
    EXPECT_TRUE(header.refreshButton()->isEnabled());
    EXPECT_TRUE(header.healthChip()->isHidden());

    inspection->setDrives({drive("disk2", 88)});
    refresh();
    EXPECT_TRUE(header.reportButton()->isEnabled());
    EXPECT_FALSE(header.healthChip()->isHidden());
    // One click must both start the audit and switch to the history tab.
    header.auditButton()->click();
    EXPECT_EQ(studio.activeTab(), DrevonTab::historyAndReports);
    EXPECT_TRUE(header.auditButton()->isHidden());  // the spinner stands in while the audit runs
    // The audit goes on in posted work, which is run here until the model reports the end; the
    // button must then come back in the spinner's place.
    runPostedUntil([&] { return !studio.isRunningFullAudit(); });
    EXPECT_FALSE(header.auditButton()->isHidden());
}

TEST_F(StudioWindowTests, ALanguageTheStoreCannotKeepAppliesForTheRunAndSaysSoOnce) {
    auto& studio = viewModel();
    StudioHeaderBar header(studio);
    const testsupport::SystemLanguages system("de");
    const testsupport::UnwritableLanguageStore store;
    std::vector<std::string> errors;
    // Collects error toasts alone. The signal is also sent for other changes of the toast, so a
    // missing message or a plain notice is passed over.
    QObject::connect(&studio, &RedidIvuzuvViewModel::toastChanged, [&] {
        if (studio.toastMessage() && studio.toastIsError()) errors.push_back(*studio.toastMessage());
    });
    const auto choose = [&](int entry) {
        auto* menu = header.languageMenu()->languageMenu();
        // Emitting the signal stands for opening the menu. The entry is looked up afterwards,
        // because a menu may fill itself at that moment.
        emit menu->aboutToShow();
        menu->actions().at(entry)->trigger();
        // Work queued on the scheduler runs first, then the events it leaves behind, so the checks
        // after a choice see its whole effect.
        scheduler.runReady();
        settle();
    };
    // The system entry and a divider stand before the languages.
    const auto languages = vyra::VyraLanguage::sortedCases();
    // The index in the menu is the language's position in the sorted list plus the two entries
    // before it: a language at position 5 would be entry 7.
    const auto turkish = 2 + static_cast<int>(std::find(languages.begin(), languages.end(),
                                                        vyra::VyraLanguage(vyra::VyraLanguage::tr)) -
                                              languages.begin());
    choose(turkish);
    EXPECT_EQ(studio.language(), vyra::VyraLanguage::tr);
    EXPECT_EQ(header.languageMenu()->text(), "TR");
    ASSERT_EQ(errors.size(), 1u);
    // The error itself is already in Turkish, so the language was applied before the message was
    // written although it could not be stored.
    EXPECT_TRUE(errors[0].starts_with("Dil şimdi uygulandı")) << errors[0];
    // The message ends with the system's own text for the error, so the reason for the failed
    // write reaches the user.
    EXPECT_TRUE(errors[0].ends_with(std::make_error_code(std::errc::not_a_directory).message())) << errors[0];

    choose(0);  // the system's language
    EXPECT_EQ(studio.language(), vyra::VyraLanguage::de);
    // One more error for the second choice: each failed store is reported once, not once for every
    // widget that follows the language.
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(StudioWindowTests, DroppingAFolderMakesItTheSurfaceTargetAndPlainTextIsRefused) {
    auto& studio = viewModel();
    MainRedidIvuzuvView view(studio);
    view.resize(1000, 640);

    QMimeData text;
    text.setText("just words");
    // The event keeps a pointer to the mime data and does not own it, so the data is a local that
    // outlives the event.
    QDragEnterEvent textEnter(QPoint(300, 300), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());
    EXPECT_FALSE(view.isDropTargeted());

    QMimeData files;
    // Two paths are dropped together, and the target must come out as the first, the folder.
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.path().string())),
                   QUrl::fromLocalFile("/srv/second.img")});
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(view.isDropTargeted());
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    // The highlight set by the drag's entry must go with the drop; no leave event follows to clear
    // it.
    EXPECT_FALSE(view.isDropTargeted());
    EXPECT_EQ(studio.surfaceCustomPath(), folder.path().string());
    EXPECT_EQ(studio.surfaceScanMode(), SurfaceScanMode::volumeFiles);
    EXPECT_EQ(studio.activeTab(), DrevonTab::surfaceScan);
    // The drop picks the target, the mode and the tab, but starting the scan is left to the user.
    EXPECT_FALSE(studio.isSurfaceScanning());
}

TEST_F(StudioWindowTests, TheWindowIsMadeOnceAndClosingItStopsOnlyLiveSampling) {
    // A frame saved by an earlier window would be restored and the size check below would not see
    // the usual 1260x800.
    forgetSavedFrame();
    auto& studio = viewModel();
    inspection->setDrives({drive("disk2", 88)});
    refresh();
    RedidIvuzuvWindowController controller(studio);
    // The controller makes its window on the first show, so callers must expect null before that.
    EXPECT_EQ(controller.window(), nullptr);
    controller.show();
    auto* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Drevon — by Brantovel");
    EXPECT_EQ(window->minimumSize(), QSize(1000, 640));
    EXPECT_EQ(window->size(), QSize(1260, 800));

    studio.setActiveTab(DrevonTab::historyAndReports);
    // Live sampling is the one activity closing has to stop, so it must be running beforehand or
    // the check after the close would prove nothing.
    studio.startLiveIOMonitor();
    ASSERT_TRUE(studio.isLiveIOMonitorEnabled());
    window->close();
    EXPECT_FALSE(studio.isLiveIOMonitorEnabled());
    EXPECT_FALSE(window->isVisible());
    controller.show();
    // The same pointer as before: closing hid the window without destroying it, and the active tab
    // survives with it.
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(studio.activeTab(), DrevonTab::historyAndReports);
}

// Offscreen, as on most Linux desktops, there is no global menu bar: the window carries the menu above its
// header, each menu opening with Alt and a letter, in the studio's language.
TEST_F(StudioWindowTests, TheWindowCarriesTheMenuBarAndAsksBeforeItCloses) {
    forgetSavedFrame();
    auto& studio = viewModel();
    int opened = 0;
    // Declared before the controller, which is given a pointer to it. Locals are destroyed in
    // reverse order, so the menu outlives the controller.
    vyra::VyraAppMenuController menu(drevonMainMenu(studio, [&] { ++opened; }));
    RedidIvuzuvWindowController controller(studio, &menu);
    bool mayClose = false;
    // The handler reads mayClose by reference, so the test can change the answer between two close
    // attempts without setting a new handler.
    controller.setCloseRequestHandler([&] { return mayClose; });
    controller.show();
    auto* window = controller.window();
    auto* bar = menu.mainMenu();
    ASSERT_EQ(bar->window(), window);
    EXPECT_FALSE(bar->isNativeMenuBar());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->height(), 0);
    // Both edges are mapped into the window's coordinates before comparing, as the two widgets may
    // have different parents. The bar's lower edge may touch the header's top but not pass it.
    EXPECT_LE(bar->mapTo(window, QPoint(0, bar->height())).y(),
              controller.mainView()->headerBar()->mapTo(window, QPoint(0, 0)).y());
    const auto titles = [&] {
        std::vector<std::string> shown;
        for (const auto* item : bar->actions()) shown.push_back(item->text().toStdString());
        return shown;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"&Drevon", "&File", "&Edit", "D&iagnostics", "&Window"}));
    studio.setLanguage(vyra::VyraLanguage::tr);
    EXPECT_EQ(titles(), (std::vector<std::string>{"&Drevon", "D&osya", "D&\u00fczen", "&Tan\u0131", "&Pencere"}));
    // A menu of the bar works like any other: its item runs its command.
    auto* diagnostics = bar->actions()[3]->menu();
    // Opens the menu as a user would before an item in it is triggered.
    emit diagnostics->aboutToShow();
    diagnostics->actions()[1]->trigger();
    EXPECT_EQ(studio.activeTab(), DrevonTab::surfaceScan);
    // The command also asked for the studio window, once, through the callback given to the menu.
    EXPECT_EQ(opened, 1);

    window->close();
    EXPECT_TRUE(window->isVisible()) << "closed although the handler refused";
    mayClose = true;
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(StudioWindowTests, TheNextStartRestoresTheFrameTheWindowWasClosedWith) {
    forgetSavedFrame();
    {
        // The inner scope destroys the first controller before the second is made, as between two
        // runs of the program. The size can then pass from one to the other through the saved
        // settings alone.
        RedidIvuzuvWindowController first(viewModel());
        first.show();
        first.window()->resize(1100, 700);
        first.window()->close();
    }
    RedidIvuzuvWindowController next(viewModel());
    next.show();
    EXPECT_EQ(next.window()->size(), QSize(1100, 700));
    // Qt bounds a resize by the widget's minimum, so asking for 600x400 gives 1000x640 even with a
    // restored frame.
    next.window()->resize(600, 400);
    EXPECT_EQ(next.window()->size(), QSize(1000, 640));  // never smaller than that
}

TEST_F(StudioWindowTests, TheSidebarShowsPlaceholdersWhileTheFirstRefreshRuns) {
    auto& studio = viewModel();
    SmartSidebarView sidebar(studio);
    showAt(sidebar, QSize(248, 1000));
    settle();
    // With no drives yet and no refresh running, the list already has the height it will have with
    // three placeholders, so it does not jump when they appear.
    EXPECT_EQ(sidebar.driveList()->height(), 186);
    inspection->setDrives({drive("disk2", 88), drive("disk3", 70)});
    // Holds the inspection back so that the refresh stays unfinished and the placeholders can be
    // examined. Without it they might be replaced before the checks.
    inspection->hold();
    studio.refreshAllDrives();
    settle();
    EXPECT_TRUE(childrenOf<SidebarDriveCard>(sidebar).empty());
    EXPECT_EQ(childrenOf<SmartShimmerBar>(sidebar).size(), 6u) << "three placeholder cards of two bars";
    EXPECT_EQ(sidebar.driveList()->height(), 186);
    // A sidebar built while the refresh runs, as when the window opens during it, shows them too.
    SmartSidebarView builtDuring(studio);
    EXPECT_EQ(childrenOf<SmartShimmerBar>(builtDuring).size(), 6u);
    // Lets the held inspection finish; its result arrives through posted work, and settle then
    // removes the placeholders and lays out the cards.
    inspection->release();
    runPosted();
    settle();
    const auto cards = childrenOf<SidebarDriveCard>(sidebar);
    ASSERT_EQ(cards.size(), 2u);
    // Each card adds 58 to the height over a fixed 12: two cards give 128, and the three
    // placeholders above gave 186.
    EXPECT_EQ(sidebar.driveList()->height(), 128);
    studio.setActiveTab(DrevonTab::settings);
    // Choosing a drive from another tab must select it and also lead back to the health overview.
    cards.back()->click();
    EXPECT_EQ(studio.selectedDrive()->id, "disk3");
    EXPECT_EQ(studio.activeTab(), DrevonTab::healthOverview);
    settle();
}

// The widgets a layout places, through its nested layouts, with their places in `within`.
void collectPlaced(const QLayout& layout, const QWidget& within,
                   std::vector<std::pair<const QWidget*, QRect>>& placed) {
    // Walks nested layouts but does not enter a placed widget's own layout, so a widget and its
    // children are never compared as if they were neighbours. Spacers and widgets hidden within
    // the column add nothing.
    for (int index = 0; index < layout.count(); ++index) {
        auto* item = layout.itemAt(index);
        if (const auto* widget = item->widget(); widget && widget->isVisibleTo(&within)) {
            placed.emplace_back(widget, QRect(widget->mapTo(&within, QPoint(0, 0)), widget->size()));
        } else if (const auto* nested = item->layout()) {
            collectPlaced(*nested, within, placed);
        }
    }
}

TEST_F(StudioWindowTests, AtTheSmallestWindowTheDriveListGivesWayAndNothingOverlaps) {
    forgetSavedFrame();
    auto& studio = viewModel();
    vyra::VyraAppMenuController menu(drevonMainMenu(studio, [] {}));
    RedidIvuzuvWindowController controller(studio, &menu);
    controller.show();
    auto* window = controller.window();
    auto* sidebar = controller.mainView()->sidebar();
    for (const vyra::VyraLanguage language : {vyra::VyraLanguage::en, vyra::VyraLanguage::tr}) {
        for (const std::size_t count : {4u, 7u}) {
            SCOPED_TRACE(std::string(language.rawValue()) + ", " + std::to_string(count) + " drives");
            studio.setLanguage(language);
            std::vector<DriveDiagnosticReport> drives;
            // This desktop's longer device names, sizes of two decimals and temperatures.
            for (std::size_t index = 0; index < count; ++index) {
                // Ids start at nvme2n1, the one selected below, whichever count is used.
                auto shown = drive(fmt::format("nvme{}n1", index + 2), 90);
                shown.physicalDisk.sizeBytes = 256'060'514'304;
                shown.temperatureCelsius = 41;
                drives.push_back(shown);
            }
            inspection->setDrives(drives);
            refresh();
            studio.setSelectedDriveID("nvme2n1");
            // Each card's device, size and temperature keep their whole text; only the name gives way.
            const auto expectWholeDetails = [&] {
                for (auto* card : childrenOf<SidebarDriveCard>(*sidebar)) {
                    for (auto* label : childrenOf<SmartLineLabel>(*card)) {
                        // The name label starts with the prefix the drive helper gives and is the
                        // one allowed to be shortened, so it is not measured.
                        if (label->text().startsWith("Drive ")) continue;
                        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
                    }
                }
            };
            // Far below the minimum on purpose: Qt bounds it to the smallest size, which the
            // assertion after settling confirms before anything is measured.
            window->resize(1, 1);
            settle();
            settle();  // the new cards' layout, then the list's
            ASSERT_EQ(window->size(), QSize(1000, 640));

            std::vector<std::pair<const QWidget*, QRect>> placed;
            collectPlaced(*sidebar->layout(), *sidebar, placed);
            for (std::size_t first = 0; first < placed.size(); ++first) {
                EXPECT_TRUE(sidebar->rect().contains(placed[first].second)) << "item " << first;
                // Compares each pair once, starting after the first item, so no item is tested
                // against itself.
                for (std::size_t second = first + 1; second < placed.size(); ++second) {
                    EXPECT_FALSE(placed[first].second.intersects(placed[second].second))
                        << "items " << first << " and " << second;
                }
            }
            // The cast is unchecked: it holds as long as the sidebar's list is a scroll area.
            auto* list = static_cast<QScrollArea*>(sidebar->driveList());
            // The height the column leaves free, which the list takes while it has cards to show in it.
            const auto freeBelowTools = [&] {
                for (int index = 0; index < sidebar->layout()->count(); ++index) {
                    auto* spacer = sidebar->layout()->itemAt(index)->spacerItem();
                    // Gives the height of the first spacer that can grow vertically, the one that
                    // takes what the list leaves. Items that are not spacers yield null and are
                    // skipped; -1 means there is no such spacer, which the last check of the loop
                    // would catch.
                    if (spacer && spacer->expandingDirections() & Qt::Vertical) return spacer->geometry().height();
                }
                return -1;
            };
            // 70 is one whole card, 58 plus the fixed 12, so at least one drive stays readable in
            // the smallest window.
            EXPECT_GE(list->height(), 70);
            // A scroll range above zero means the content is taller than the view. Even four cards
            // must overflow at this size, so the list really is the part that gave way.
            EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the cards that do not fit are scrolled to";
            EXPECT_EQ(freeBelowTools(), 0) << "room left empty while cards are scrolled away";
            expectWholeDetails();

            window->resize(1260, 800);
            settle();
            expectWholeDetails();
            window->resize(1260, 1000);
            settle();
            EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "cards scrolled away in a tall window";
            // 244 is four cards, 4 x 58 + 12. Seven would take 418, and the scroll range of zero
            // above covers them.
            EXPECT_GE(list->height(), 244);
            EXPECT_GE(freeBelowTools(), 0);
        }
    }
}

// A tray that a test puts up and takes away.
class SwitchableTray final : public TrayPresence {
public:
    // The base takes the starting state, and the using line after it lets a test call
    // setAvailable, so a tray can come or go in the middle of a test without a desktop panel.
    explicit SwitchableTray(bool available) : TrayPresence(available) {}
    using TrayPresence::setAvailable;
};

TEST_F(StudioWindowTests, WithoutATrayTheStudioOpensAtStart) {
    int opened = 0;
    MenuBarSmartController controller(viewModel(), [&] { ++opened; }, std::make_unique<SwitchableTray>(false));
    // The request to open is deferred to the event loop, so it is not made while the constructor
    // runs; settle then delivers it.
    EXPECT_EQ(opened, 0);  // not in the middle of the launch
    settle();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(controller.trayIcon(), nullptr);
}

TEST_F(StudioWindowTests, ATrayThatComesLaterTakesTheItemAndOneThatGoesOpensTheStudio) {
    auto cool = drive("disk2", 91);
    cool.temperatureCelsius = 38;
    inspection->setDrives({cool});
    refresh();
    int opened = 0;
    int changes = 0;
    auto tray = std::make_unique<SwitchableTray>(false);
    // Ownership moves into the controller below, so a plain pointer is kept to switch the tray
    // later. It is valid while the controller lives.
    auto* panel = tray.get();
    MenuBarSmartController controller(viewModel(), [&] { ++opened; }, std::move(tray));
    controller.setTrayChangeHandler([&] { ++changes; });
    settle();
    ASSERT_EQ(opened, 1);

    panel->setAvailable(true);
    ASSERT_NE(controller.trayIcon(), nullptr);
    EXPECT_TRUE(controller.hasTrayIcon());
    EXPECT_TRUE(controller.trayIcon()->isVisible());
    EXPECT_FALSE(controller.trayIcon()->icon().isNull());
    EXPECT_TRUE(controller.trayIcon()->toolTip().startsWith("Drevon 91% · 38°\n"));
    EXPECT_EQ(changes, 1);
    // Still the one opening from the start: a tray that arrives does not open the studio again.
    EXPECT_EQ(opened, 1);
    // The popover is opened so that the tray's departure has something to close.
    controller.togglePopover();
    EXPECT_TRUE(controller.isPopoverShown());

    // Checked without settling: icon, popover, change count and opening all follow within this
    // call, unlike the deferred opening at the start.
    panel->setAvailable(false);
    EXPECT_EQ(controller.trayIcon(), nullptr);
    EXPECT_FALSE(controller.isPopoverShown());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(opened, 2) << "without a tray the studio is the way in";
    settle();

    controller.tearDown();
    // One change for the tray's coming and one for its going; tearing down must not report a
    // third.
    EXPECT_EQ(changes, 2);
}

TEST_F(StudioWindowTests, TheTrayItemFollowsTheFleetAndItsPopoverOpensTheStudio) {
    int opened = 0;
    MenuBarSmartController controller(viewModel(), [&] { ++opened; }, std::make_unique<SwitchableTray>(true));
    settle();
    EXPECT_EQ(opened, 0);
    // With no drives there is nothing to rate, so the title stays empty rather than showing a
    // zero.
    EXPECT_EQ(controller.title(), "");
    auto cool = drive("disk2", 91);
    cool.temperatureCelsius = 38;
    auto warm = drive("disk3", 64);
    warm.temperatureCelsius = 52;
    inspection->setDrives({cool, warm});
    refresh();
    EXPECT_EQ(controller.title(), " 64% · 52°");
    EXPECT_EQ(controller.trayIcon()->toolTip(), "Drevon 64% · 52°\n" + QString::fromStdString(
                                                     menuBarWorstDriveText(viewModel())));

    controller.togglePopover();
    ASSERT_TRUE(controller.isPopoverShown());
    auto* popover = controller.popoverView();
    ASSERT_NE(popover, nullptr);
    // Two drives leave no empty glass below the footer.
    settle();
    EXPECT_EQ(popover->window()->width(), 344);
    EXPECT_LT(popover->window()->height(), 350);
    // The button's lower edge lies within 20 pixels of the window's, so the height fits the
    // content instead of staying at the full 350.
    EXPECT_GE(popover->openStudioButton()->mapTo(popover->window(), QPoint(0, popover->openStudioButton()->height())).y(),
              popover->window()->height() - 20);
    controller.togglePopover();
    EXPECT_FALSE(controller.isPopoverShown());
    // The popover is hidden at once, but its view is deleted later, so the null check must wait
    // for settle.
    settle();
    EXPECT_EQ(controller.popoverView(), nullptr);

    controller.togglePopover();
    // Drives that come while it is open make it taller, up to its full size, and smaller again when they go.
    const auto shownHeight = [&] { return controller.popoverView()->window()->height(); };
    const int twoDrivesHigh = shownHeight();
    auto many = std::vector{cool, warm};
    // Adds disk4 to disk9, which makes eight drives with the first two. The height must grow but
    // stop at 350.
    for (int index = 4; index < 10; ++index) many.push_back(drive("disk" + std::to_string(index), 90));
    inspection->setDrives(many);
    refresh();
    settle();
    EXPECT_GT(shownHeight(), twoDrivesHigh);
    EXPECT_LE(shownHeight(), 350);
    inspection->setDrives({cool, warm});
    refresh();
    settle();
    // Exactly the earlier height, so nothing of the longer list is left behind.
    EXPECT_EQ(shownHeight(), twoDrivesHigh);
    const auto rows = childrenOf<MenuBarPopoverDriveRow>(*controller.popoverView());
    ASSERT_EQ(rows.size(), 2u);
    // The last row is disk3. Opening it must select that drive, show its overview, ask for the
    // studio and close the popover, all from one click.
    rows.back()->openButton()->click();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(controller.isPopoverShown());
    EXPECT_EQ(viewModel().selectedDrive()->id, "disk3");
    EXPECT_EQ(viewModel().activeTab(), DrevonTab::healthOverview);
    settle();

    controller.tearDown();
    EXPECT_EQ(controller.trayIcon(), nullptr);
    // A drive at 40% would change the title if the controller still followed the model; after
    // tearDown it keeps the last text.
    inspection->setDrives({drive("disk2", 40)});
    refresh();
    EXPECT_EQ(controller.title(), " 64% · 52°");
}

TEST_F(StudioWindowTests, ThePopoverListsAtMostSixDrivesAndOffersEjectOnlyForExternalOnes) {
    int opened = 0;
    auto& studio = viewModel();
    {
        MenuBarSmartPopoverView empty(studio, [&] { ++opened; });
        EXPECT_FALSE(empty.placeholder()->isHidden());
        EXPECT_TRUE(empty.driveList()->isHidden());
    }
    // One internal drive and disk2 to disk8, eight in all, so the limit of six rows is really
    // reached.
    std::vector<DriveDiagnosticReport> drives{drive("disk0", 95, true)};
    for (int index = 2; index < 9; ++index) drives.push_back(drive("disk" + std::to_string(index), 90));
    inspection->setDrives(drives);
    refresh();
    MenuBarSmartPopoverView popover(studio, [&] { ++opened; });
    EXPECT_TRUE(popover.placeholder()->isHidden());
    const auto rows = childrenOf<MenuBarPopoverDriveRow>(popover);
    ASSERT_EQ(rows.size(), 6u);
    // The internal drive has no eject button at all, not a disabled one, so code using the button
    // has to allow for null.
    EXPECT_EQ(rows[0]->ejectButton(), nullptr);
    ASSERT_NE(rows[1]->ejectButton(), nullptr);
    EXPECT_LE(popover.driveList()->height(), 205);

    popover.openStudioButton()->click();
    EXPECT_EQ(opened, 1);
    // The audit button also asks for the studio, where the result appears, hence the second
    // opening.
    popover.auditButton()->click();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(studio.activeTab(), DrevonTab::historyAndReports);
    EXPECT_TRUE(studio.isRunningFullAudit());
    // Runs the audit to its end so that none of its work is left pending when the popover goes
    // away.
    runPostedUntil([&] { return !studio.isRunningFullAudit(); });
}

TEST_F(StudioWindowTests, APopoverRowBesideItsEjectButtonShortensTheTagAndKeepsDevicePathAndCapacity) {
    PopoverDriveRow row{.diskID = "disk4",
                        .name = "Extremely Long External Enclosure Name",
                        .labelText = std::nullopt,
                        .devicePath = "/dev/nvme10n1",
                        .capacityText = " · 256.06 GB",
                        .triageText = " · USB Bridge / Cable",
                        .detailIsAlert = true,
                        .scoreText = "64%",
                        .scoreDetail = "",
                        .gradeColor = vyra::VyraColor::white(1),
                        .temperatureText = "52°C",
                        .temperatureColor = vyra::VyraColor::white(1),
                        .canEject = true,
                        .ejectTooltip = "Safely Eject <b>Disk</b>"};
    MenuBarPopoverDriveRow shown(row, [] {}, [] {});
    // The popover's width less its padding.
    shown.resize(344 - 2 * 14, shown.sizeHint().height());
    // A widget that was never shown has not run its layouts, so they are activated by hand. The
    // outer one goes first, because it sets the width that the button's own layout then divides.
    shown.layout()->activate();
    shown.openButton()->layout()->activate();
    const auto labelOf = [&shown](const char* text) {
        // A label is found by its full text, which it keeps even when less of it fits on the line.
        return testsupport::childOf<SmartLineLabel>(
            shown, [text](SmartLineLabel& candidate) { return candidate.text() == text; });
    };
    for (const auto* text : {"/dev/nvme10n1", " · 256.06 GB", " · USB Bridge / Cable"}) {
        const auto* label = labelOf(text);
        ASSERT_NE(label, nullptr) << text;
        // The label's right edge, mapped into the row, must not run under the eject button.
        EXPECT_LE(label->mapTo(&shown, QPoint(label->width(), 0)).x(), shown.ejectButton()->x()) << text;
    }
    for (const auto* whole : {"/dev/nvme10n1", " · 256.06 GB"}) {
        EXPECT_GE(labelOf(whole)->width(), labelOf(whole)->sizeHint().width()) << whole;
    }
    // Narrower than its hint means the tag was shortened; it is the one detail that gives way.
    EXPECT_LT(labelOf(" · USB Bridge / Cable")->width(), labelOf(" · USB Bridge / Cable")->sizeHint().width());
    // A drive's name is shown as the text it is: the tooltip reads the same where Qt takes it for markup.
    const auto tip = shown.ejectButton()->toolTip();
    QTextDocument shownTip;
    // Mirrors how Qt decides to render a tooltip, so escaped and plain text both pass if they read
    // the same. Unescaped, the name's tags would be taken for markup and the result would be
    // "Safely Eject Disk".
    if (Qt::mightBeRichText(tip)) {
        shownTip.setHtml(tip);
    } else {
        shownTip.setPlainText(tip);
    }
    EXPECT_EQ(shownTip.toPlainText(), "Safely Eject <b>Disk</b>");
}

}  // namespace
}  // namespace drevon::app::testing
