/*
 * Checks which quick actions an application offers for its installed siblings, how their chips
 * look, and what happens when one is tapped. The list tests go through offered(), which feeds
 * made-up counts and an installed list to vyraSuiteQuickActions. The tap tests add the bus fixture
 * and follow an action from the chip through vyraTriggerSuiteQuickAction to the stored command,
 * the opened application and the text handed back. The strip test joins both halves in a widget.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <vector>

#include "HostPlatform/JsonCodec.hpp"
#include "Support/TempDir.hpp"
#include "SuiteWidgetFixtures.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSuiteColors.hpp"
#include "VyraKit/Design/VyraSuiteQuickActions.hpp"
#include "VyraKit/Design/VyraSuiteQuickActionsStrip.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"
#include "VyraKit/Design/VyraTintedCapsule.hpp"

namespace {

using vyra::VyraColor;
using vyra::VyraLanguage;
using vyra::VyraSuiteApp;
using vyra::VyraSuiteCommandKind;
using vyra::VyraSuiteQuickAction;

std::vector<std::string> titles(const std::vector<VyraSuiteQuickAction>& actions) {
    std::vector<std::string> made;
    for (const auto& action : actions) made.push_back(action.title);
    return made;
}

// Builds the inputs for one call from plain values. The defaults describe a quiet suite: the wide
// layout, nothing frozen, and no status from Brakka.
std::vector<VyraSuiteQuickAction> offered(VyraSuiteApp currentApp, std::vector<VyraSuiteApp> installed,
                                          bool compact = false, std::int64_t frozenApps = 0,
                                          std::optional<std::int64_t> problematic = std::nullopt,
                                          VyraLanguage language = VyraLanguage::en) {
    auto summary = suitewidgets::emptySummary();
    summary.frozenAppCount = frozenApps;
    std::optional<vyra::BrakkaLiveStatus> killStatus;
    // No value means no status at all, while 0 means a status that reports no problems; the tests
    // need both.
    if (problematic) {
        killStatus.emplace();
        killStatus->problematicCount = *problematic;
    }
    // The predicate refers to this function's own copy of the list, so it is valid only until
    // offered() returns.
    return vyra::vyraSuiteQuickActions(currentApp, summary, killStatus, language, compact, [&](VyraSuiteApp app) {
        return std::find(installed.begin(), installed.end(), app) != installed.end();
    });
}

// The three siblings of Drevon, the application most tests show the actions in. Kestrin is among
// them so that a test can also make it the showing one.
const std::vector<VyraSuiteApp> kSiblings{VyraSuiteApp::kestrin, VyraSuiteApp::brakka, VyraSuiteApp::sorvel};

TEST(VyraSuiteQuickActions, OffersTheInstalledSiblingsOtherThanTheShowingApplication) {
    EXPECT_EQ(titles(offered(VyraSuiteApp::drevon, kSiblings)),
              (std::vector<std::string>{"Smart RAM Offload", "Virtual Disk Lab", "Kill Frozen", "Target Window",
                                        "Quick Kill HUD", "24h Usage", "Sorvel HUD", "Thermals & Fan"}));
    EXPECT_TRUE(offered(VyraSuiteApp::kestrin, {VyraSuiteApp::kestrin}).empty()) << "its own actions are never offered";
    // Everything is installed, but Kestrin is showing, so its own actions are missing and those of
    // Brakka and Sorvel remain.
    EXPECT_EQ(titles(offered(VyraSuiteApp::kestrin, kSiblings, true)),
              (std::vector<std::string>{"Kill Frozen", "Target Window", "Quick Kill HUD", "Sorvel HUD"}));
    EXPECT_TRUE(offered(VyraSuiteApp::drevon, {}).empty()) << "running but not installed counts as absent";

    // The compact list leaves out Virtual Disk Lab, 24h Usage and Thermals & Fan. The three frozen
    // apps bring in the thaw chip, right after the first one.
    const auto compact = offered(VyraSuiteApp::drevon, kSiblings, true, 3);
    EXPECT_EQ(titles(compact), (std::vector<std::string>{"Smart RAM Offload", "Thaw Apps (3)", "Kill Frozen",
                                                         "Target Window", "Quick Kill HUD", "Sorvel HUD"}));
    EXPECT_EQ(compact[1].kind, VyraSuiteCommandKind::kestrinThawAll);
    EXPECT_EQ(compact[1].tint, vyra::VyraGlassTokens::warning());

    testsupport::qtApplication();
    // The wide list is used because it also holds the actions that compact leaves out, so their
    // symbols are checked too.
    for (const auto& action : offered(VyraSuiteApp::drevon, kSiblings, false, 1)) {
        EXPECT_TRUE(vyra::vyraHasSymbol(action.symbol)) << action.symbol;
    }
}

TEST(VyraSuiteQuickActions, CountsShowInTheTitlesAndTheKillChipStandsOutWithProblems) {
    // The titles are the start of the expected list and must end with the kill chip, since the
    // test finds that chip by the number of titles.
    struct Case {
        std::int64_t frozen;
        std::optional<std::int64_t> problematic;
        VyraLanguage language;
        std::vector<std::string> titles;
        bool emphasized;
    };
    // A missing status and a count of 0 look the same: no number and no emphasis. With 3 frozen
    // and 2 problematic apps, the thaw chip appears with its (3) and the kill chip gains its (2)
    // and stands out.
    const Case cases[] = {
        {0, std::nullopt, VyraLanguage::en, {"Smart RAM Offload", "Kill Frozen"}, false},
        {0, 0, VyraLanguage::en, {"Smart RAM Offload", "Kill Frozen"}, false},
        {3, 2, VyraLanguage::en, {"Smart RAM Offload", "Thaw Apps (3)", "Kill Frozen (2)"}, true},
        {3, 2, VyraLanguage::tr, {"Akıllı RAM Aç", "Donukları Uyandır (3)", "Donmuşları Öldür (2)"}, true},
    };
    for (const auto& c : cases) {
        const auto actions = offered(VyraSuiteApp::drevon, {VyraSuiteApp::kestrin, VyraSuiteApp::brakka}, true,
                                     c.frozen, c.problematic, c.language);
        auto shown = titles(actions);
        // Cuts the list down to the chips this case names; further Brakka chips follow the kill
        // chip.
        shown.resize(c.titles.size());
        EXPECT_EQ(shown, c.titles);
        // The last expected title is the kill chip: index 1 without a thaw chip, index 2 with one.
        const auto& kill = actions[c.titles.size() - 1];
        EXPECT_EQ(kill.emphasized, c.emphasized);
        const auto colors = vyra::vyraSuiteChipColors(kill);
        const auto danger = [](double opacity) { return vyra::VyraGlassTokens::danger().withOpacity(opacity); };
        // Emphasis keeps the danger colour and raises its opacity, from 0.14 to 0.30 for the fill
        // and from 0.32 to 0.65 for the border; the text turns white to stand out against it.
        EXPECT_EQ(colors.fill, danger(c.emphasized ? 0.30 : 0.14));
        EXPECT_EQ(colors.border, danger(c.emphasized ? 0.65 : 0.32));
        EXPECT_EQ(colors.foreground, c.emphasized ? VyraColor::white(1) : vyra::VyraGlassTokens::danger());
        for (std::size_t i = 0; i + 1 < c.titles.size(); ++i) EXPECT_FALSE(actions[i].emphasized);
    }
}

// Adds the suite bus to the list helper above. A chip is taken from offered(), whose installed
// list is separate from what the fixture installs, so a test can tap a chip whose target is not
// there.
class SuiteQuickActionTap : public testing::Test, protected suitewidgets::SuiteBusFixture {
protected:
    VyraSuiteQuickAction action(VyraSuiteCommandKind kind, VyraLanguage language = VyraLanguage::en) {
        // One frozen app and one problem are passed so that the actions which depend on a count
        // can be asked for as well.
        for (const auto& candidate : offered(VyraSuiteApp::drevon, kSiblings, false, 1, 1, language)) {
            if (candidate.kind == kind) return candidate;
        }
        // Asking for a kind the list does not hold is a mistake in the test, so it stops here
        // instead of tapping some other chip.
        throw std::logic_error("no such chip");
    }
};

TEST_F(SuiteQuickActionTap, ARunningTargetIsToldInTheBackgroundAndTheSuccessTextComesBack) {
    runs(VyraSuiteApp::kestrin, 77);
    std::string outcome;
    // The tap runs inside the callback, so that exactly the notifications it causes for Kestrin
    // are counted: one.
    EXPECT_EQ(notificationsFor(VyraSuiteApp::kestrin,
                               [&] {
                                   outcome = vyra::vyraTriggerSuiteQuickAction(
                                       *bus, VyraSuiteApp::drevon, action(VyraSuiteCommandKind::kestrinSmartOffload),
                                       VyraLanguage::en);
                               }),
              1);
    EXPECT_EQ(outcome, "Sent Smart RAM Offload to Kestrin");
    // The running target is told without being brought to the front.
    EXPECT_TRUE(suite.workspace.activated.empty());
    // The command is read back from the target's drop file, where the kind and the sender are
    // stored by name.
    const auto stored = host::parseJson(testsupport::readFile(dropFile(VyraSuiteApp::kestrin)));
    EXPECT_EQ(stored["kind"], "kestrinSmartOffload");
    EXPECT_EQ(stored["sourceApp"], "Drevon");
}

TEST_F(SuiteQuickActionTap, AScreenOfAnInstalledTargetOpensItInFrontAndAFailedSendSaysItIsNotInstalled) {
    // Sorvel is installed but not set running, so the tap has to open it.
    install(VyraSuiteApp::sorvel);
    EXPECT_EQ(vyra::vyraTriggerSuiteQuickAction(*bus, VyraSuiteApp::drevon,
                                                action(VyraSuiteCommandKind::sorvelOpenThermalsPower),
                                                VyraLanguage::en),
              "Opening Sorvel Thermals & Power");
    ASSERT_EQ(suite.workspace.opened.size(), 1u);
    EXPECT_TRUE(suite.workspace.opened[0].second) << "activated";

    // Brakka was never installed here. The answer comes in the language passed to the trigger, and
    // the failed send must leave no drop file behind.
    EXPECT_EQ(vyra::vyraTriggerSuiteQuickAction(*bus, VyraSuiteApp::drevon,
                                                action(VyraSuiteCommandKind::brakkaOpenCrosshair, VyraLanguage::tr),
                                                VyraLanguage::tr),
              "Brakka kurulu değil");
    EXPECT_FALSE(std::filesystem::exists(dropFile(VyraSuiteApp::brakka)));
}

TEST_F(SuiteQuickActionTap, TheStripShowsTheOfferedChipsAndHandsEveryOutcomeToItsHost) {
    testsupport::qtApplication();
    // Nothing is installed yet, so the strip has no chips and no label, and its zero size hint
    // lets it take no room in a layout.
    vyra::VyraSuiteQuickActionsStrip nothing(VyraSuiteApp::drevon, std::nullopt, std::nullopt, VyraLanguage::en, false,
                                             {}, bus);
    EXPECT_TRUE(nothing.chips().empty());
    EXPECT_EQ(nothing.label(), nullptr);
    EXPECT_EQ(nothing.sizeHint(), QSize(0, 0));

    install(VyraSuiteApp::kestrin);
    install(VyraSuiteApp::brakka);
    runs(VyraSuiteApp::kestrin, 77);
    std::vector<std::string> feedback;
    vyra::VyraSuiteQuickActionsStrip studio(VyraSuiteApp::drevon, std::nullopt, std::nullopt, VyraLanguage::en, false,
                                            [&](const std::string& text) { feedback.push_back(text); }, bus);
    // Kestrin brings two chips and Brakka four; the two of Sorvel are missing because it is not
    // installed.
    ASSERT_EQ(studio.chips().size(), 6u);
    EXPECT_NE(studio.label(), nullptr);
    EXPECT_EQ(studio.chips()[0]->toolTip(), "Trigger Kestrin smart memory offload in the background");
    // The feedback is checked straight after the click, so the strip has to call its host before
    // the click returns.
    QTest::mouseClick(studio.chips()[0], Qt::LeftButton);
    EXPECT_EQ(feedback, std::vector<std::string>{"Sent Smart RAM Offload to Kestrin"});

    vyra::VyraSuiteQuickActionsStrip compact(VyraSuiteApp::drevon, std::nullopt, std::nullopt, VyraLanguage::en, true,
                                             {}, bus);
    // Four of the six remain, as compact drops Virtual Disk Lab and 24h Usage. It also has no
    // label and tighter chips.
    ASSERT_EQ(compact.chips().size(), 4u);
    EXPECT_EQ(compact.label(), nullptr);
    EXPECT_EQ(compact.chips()[0]->look().horizontalPadding, 8);
    EXPECT_EQ(studio.chips()[0]->look().horizontalPadding, 10);
    EXPECT_LT(compact.chips()[0]->sizeHint().height(), studio.chips()[0]->sizeHint().height());
    QTest::mouseClick(compact.chips()[0], Qt::LeftButton);  // no host to tell: nothing happens
}

}  // namespace
