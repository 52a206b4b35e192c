// The settings tab: the steppers' ranges and steps, the smartctl line, and the tab's controls writing through the
// view model so that a view model made afterwards over the same stores reads the same settings back.
#include <QApplication>
#include <QScrollArea>

#include <gtest/gtest.h>

#include "DrevonApp/Views/HistoryAndSettingsViews.hpp"
#include "DrevonApp/Views/SettingsControls.hpp"
#include "DrevonApp/Views/SettingsPresentation.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "StudioFixture.hpp"
#include "UISupport/ChildWidgets.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraVersionAndLogsView.hpp"
#include "VyraKit/System/VyraAppLogger.hpp"

namespace drevon::app {
namespace {

using vyra::VyraLanguage;

TEST(SettingsPresentation, StepsStayInsideEachSteppersRange) {
    struct Case {
        SettingsStepperField field;
        std::int64_t value;
        int direction;
        std::optional<std::int64_t> expected;
    };
    using F = SettingsStepperField;
    const std::vector<Case> cases{
        {F::tempWarningCelsius, 75, +1, std::nullopt},
        {F::tempWarningCelsius, 40, -1, std::nullopt},
        {F::tempWarningCelsius, 55, +1, 56},
        {F::tempCriticalCelsius, 88, +1, std::nullopt},
        {F::tempCriticalCelsius, 50, -1, std::nullopt},
        {F::healthWarningThreshold, 95, +1, std::nullopt},
        {F::healthWarningThreshold, 80, -1, 75},
        {F::healthWarningThreshold, 92, +1, 95},
        {F::periodicIntervalMinutes, 5, -1, std::nullopt},
        {F::periodicIntervalMinutes, 180, +1, std::nullopt},
        {F::periodicIntervalMinutes, 15, +1, 20},
        // A stored value outside the range comes back in with its first step toward it, never further out.
        {F::tempWarningCelsius, 30, +1, 40},
        {F::tempWarningCelsius, 30, -1, std::nullopt},
        {F::periodicIntervalMinutes, 500, -1, 180},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(steppedValue(settingsStepper(test.field), test.value, test.direction), test.expected)
            << static_cast<int>(test.field) << " " << test.value << " " << test.direction;
    }
    EXPECT_EQ(stepperValueText(settingsStepper(F::tempCriticalCelsius), 30), "30 °C");
    EXPECT_EQ(stepperValueText(settingsStepper(F::healthWarningThreshold), 80), "80%");
    EXPECT_EQ(stepperValueText(settingsStepper(F::periodicIntervalMinutes), 120), "120 min");
}

TEST(SettingsPresentation, TheSmartctlLineNamesWhereItWasFound) {
    const std::optional<std::string> path = "/opt/homebrew/bin/smartctl";
    EXPECT_EQ(smartctlStatusLine(true, path, VyraLanguage::en),
              "Detected at /opt/homebrew/bin/smartctl — automatic SAT pass-through active.");
    EXPECT_EQ(smartctlStatusLine(true, path, VyraLanguage::tr),
              "/opt/homebrew/bin/smartctl konumunda algılandı — otomatik SAT geçişi aktif.");
    EXPECT_EQ(smartctlStatusLine(false, std::nullopt, VyraLanguage::en),
              "Not installed (Internal NVMe, Surface Scan, First-Aid & Benchmarks work natively without it).");
}

class SettingsTabTests : public testing::StudioFixture {
protected:
    void SetUp() override { testsupport::qtApplication(); }
};

constexpr std::size_t warningRow = 0;
constexpr std::size_t criticalRow = 1;
constexpr std::size_t intervalRow = 3;
constexpr std::size_t periodicSwitch = 0;
constexpr std::size_t loginSwitch = 2;
constexpr std::size_t dockSwitch = 3;

TEST_F(SettingsTabTests, EveryChangeIsSavedAndReadBackByTheNextViewModel) {
    {
        QWidget window;
        SmartSettingsView tab(viewModel(), &window);
        EXPECT_TRUE(tab.stepperRow(intervalRow)->isHidden()) << "the periodic check is off by default";
        tab.stepperRow(warningRow)->increaseButton()->click();
        tab.stepperRow(criticalRow)->decreaseButton()->click();
        tab.switchRow(periodicSwitch)->toggle()->click();
        EXPECT_FALSE(tab.stepperRow(intervalRow)->isHidden());
        tab.stepperRow(intervalRow)->increaseButton()->click();
        EXPECT_EQ(tab.stepperRow(warningRow)->valueText(), "56 °C");
        EXPECT_EQ(tab.stepperRow(intervalRow)->valueText(), "20 min");
        // Turning the check off hides the interval but keeps it.
        tab.switchRow(periodicSwitch)->toggle()->click();
        EXPECT_TRUE(tab.stepperRow(intervalRow)->isHidden());
    }
    destroyViewModel();
    const auto& restored = viewModel().settings();
    EXPECT_EQ(restored.tempWarningCelsius, 56);
    EXPECT_EQ(restored.tempCriticalCelsius, 67);
    EXPECT_FALSE(restored.enablePeriodicCheck);
    EXPECT_EQ(restored.periodicIntervalMinutes, 20);
}

TEST_F(SettingsTabTests, AStepperAtTheEndOfItsRangeCannotGoFurther) {
    SmartMonitorSettings settings;
    settings.tempWarningCelsius = 75;
    settings.tempCriticalCelsius = 50;  // the screen does not reorder the two thresholds
    saveSettings(settings);
    QWidget window;
    SmartSettingsView tab(viewModel(), &window);
    EXPECT_FALSE(tab.stepperRow(warningRow)->increaseButton()->isEnabled());
    EXPECT_FALSE(tab.stepperRow(criticalRow)->decreaseButton()->isEnabled());
    EXPECT_EQ(tab.stepperRow(criticalRow)->valueText(), "50 °C");
    EXPECT_EQ(viewModel().settings().tempWarningCelsius, 75);
}

TEST_F(SettingsTabTests, TheLoginSwitchShowsWhatTheSystemHoldsAndSavesNoSettings) {
    QWidget window;
    SmartSettingsView tab(viewModel(), &window);
    const auto before = viewModel().settings();
    // The fake login item never becomes registered, as when the system refuses.
    tab.switchRow(loginSwitch)->toggle()->click();
    EXPECT_FALSE(tab.switchRow(loginSwitch)->toggle()->isChecked());
    EXPECT_EQ(viewModel().settings(), before);
}

// The switch hides the window's taskbar entry, which is only safe while a tray icon leads back to the window.
TEST_F(SettingsTabTests, TheDockSwitchWorksOnlyWithATrayIconAndSaysWhyNot) {
    QWidget window;
    SmartSettingsView tab(viewModel(), &window);
    auto* row = tab.switchRow(dockSwitch);
    EXPECT_FALSE(row->toggle()->isEnabled());
    EXPECT_EQ(row->disabledReason(), "Needs a system tray: this desktop shows none.");
    viewModel().setTrayIconShown(true);
    EXPECT_TRUE(row->toggle()->isEnabled());
    EXPECT_EQ(row->disabledReason(), "");
    row->toggle()->click();
    EXPECT_TRUE(viewModel().settings().hideDockIcon);
}

// The version and logs view is at most 320 wide and as tall as its cards: the tab scrolls them, no box inside it.
TEST_F(SettingsTabTests, TheVersionViewIsNarrowAndShowsItsCardsWhole) {
    for (int line = 0; line < 40; ++line) {
        viewModel().logger()->log(vyra::VyraLogLevel::info, "refresh", "Inspected 3 drives in 0.42 s.");
    }
    SmartSettingsView tab(viewModel());
    tab.resize(1020, 800);
    tab.show();
    // The lists fill when the view is shown; the tab's layouts follow over the next turns.
    for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
    auto* versions = testsupport::childOf<vyra::VyraVersionAndLogsView>(tab);
    ASSERT_NE(versions, nullptr);
    const auto* frame = versions->parentWidget();
    EXPECT_LE(frame->width(), 320);
    EXPECT_GT(frame->width(), 300);
    EXPECT_EQ(testsupport::childOf<QScrollArea>(*versions), nullptr);
    for (const auto* child : versions->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(versions)) continue;
        const auto bottom = child->mapTo(versions, QPoint(0, child->height())).y();
        EXPECT_LE(bottom, versions->height()) << child->metaObject()->className();
    }
}

TEST_F(SettingsTabTests, TheCopyButtonIsOfferedOnlyWithoutSmartctl) {
    {
        QWidget window;
        SmartSettingsView tab(viewModel(), &window);
        ASSERT_FALSE(tab.copyBrewButton()->isHidden());
        // This system's package manager, named and copied.
        EXPECT_EQ(tab.copyBrewButton()->text(), "Copy apt Command");
        tab.copyBrewButton()->click();
        EXPECT_EQ(desktop->copiedTexts, (std::vector<std::string>{"sudo apt install smartmontools"}));
    }
    destroyViewModel();
    inspection->smartctl = "/opt/homebrew/bin/smartctl";
    QWidget window;
    SmartSettingsView tab(viewModel(), &window);
    EXPECT_TRUE(tab.copyBrewButton()->isHidden());
}

}  // namespace
}  // namespace drevon::app
