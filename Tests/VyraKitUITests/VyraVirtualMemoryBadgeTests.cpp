/*
 * Checks how a virtual memory summary turns into what the user sees, first as plain content values
 * and then in live widgets. Content cases start from an idle summary, change the fields that
 * matter and compare the resulting colours, labels and percentages without building a widget. The
 * widget tests click the pill and the card's buttons and look at what reached the fixture's
 * workspace and bus. There the sibling app's state has to be arranged first: installed before a
 * card is built, running before a click that should reach it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "HostPlatform/JsonCodec.hpp"
#include "SuiteWidgetFixtures.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSuiteColors.hpp"
#include "VyraKit/Design/VyraVirtualMemoryBadgeContent.hpp"
#include "VyraKit/Design/VyraVirtualMemoryGaugeCard.hpp"
#include "VyraKit/Design/VyraVirtualMemoryHeaderPill.hpp"

namespace {

using suitewidgets::emptySummary;
using vyra::VyraColor;
using vyra::VyraLanguage;
using vyra::VyraSuiteApp;
using vyra::VyraVirtualMemorySummary;
namespace tokens = vyra::VyraGlassTokens;
namespace colors = vyra::VyraSuiteColors;

// Takes a fresh emptySummary() on each call, so a case names just the fields that differ from idle
// and no change leaks into the next one.
VyraVirtualMemorySummary with(const std::function<void(VyraVirtualMemorySummary&)>& change) {
    auto summary = emptySummary();
    change(summary);
    return summary;
}

// 2 GB virtual with 500 MB really on disk. Expected strings such as "Pool 2.00 GB" and "500.0 MB /
// 2.00 GB" are written from these numbers and must change with them.
void pool(VyraVirtualMemorySummary& s) {
    s.activeDiskPoolCount = 1;
    s.diskPoolVirtualBytes = 2'000'000'000;
    s.diskPoolActualDiskBytes = 500'000'000;
    s.diskPoolNames = {"Main"};
}

TEST(VyraVirtualMemoryHeaderPill, PressureAndExpansionsChooseColourSymbolAndTitle) {
    struct Case {
        VyraVirtualMemorySummary summary;
        VyraColor color;
        const char* symbol;
        const char* titleEN;
        const char* titleTR;
    };
    // The rows fix the precedence for colour: critical pressure, then a mounted expansion, then
    // warning pressure, then the normal cyan. Sizes use decimal units, so 2'147'483'648 bytes read
    // as 2.15 GB.
    const Case cases[] = {
        {emptySummary(), colors::swapCyan(), "memorychip", "VM ON", "Sanal Bellek ON"},
        {with([](auto& s) { s.swapTotalBytes = 2'147'483'648; }), colors::swapCyan(), "memorychip",
         "VM: Swap 0 B / 2.15 GB", "Sanal Bellek: Swap 0 B / 2.15 GB"},
        {with([](auto& s) {
             pool(s);
             s.swapUsedBytes = 1'500'000;
             s.pressureLevel = "critical";
         }),
         tokens::danger(), "externaldrive.badge.timemachine", "VM: Pool 2.00 GB + Swap 1.5 MB",
         "Sanal Bellek: Pool 2.00 GB + Swap 1.5 MB"},
        {with([](auto& s) {
             s.mountedRAMDiskCount = 1;
             s.ramDiskTotalBytes = 1'000'000'000;
             s.pressureLevel = "warning";
         }),
         colors::expansionViolet(), "externaldrive.badge.timemachine", "VM: RAMDisk 1.00 GB",
         "Sanal Bellek: RAMDisk 1.00 GB"},
        {with([](auto& s) { s.pressureLevel = "warning"; }), tokens::warning(), "memorychip", "VM ON",
         "Sanal Bellek ON"},
    };
    for (const auto& c : cases) {
        const auto english = vyra::vyraVirtualMemoryPillContent(c.summary, VyraLanguage::en);
        EXPECT_EQ(english.color, c.color) << c.titleEN;
        EXPECT_EQ(english.symbol, c.symbol) << c.titleEN;
        EXPECT_EQ(english.title, c.titleEN);
        EXPECT_EQ(vyra::vyraVirtualMemoryPillContent(c.summary, VyraLanguage::tr).title, c.titleTR);
    }
}

class VirtualMemoryWidgets : public testing::Test, protected suitewidgets::SuiteBusFixture {
protected:
    // Qt needs a QApplication before the first widget is constructed.
    void SetUp() override { testsupport::qtApplication(); }
};

TEST_F(VirtualMemoryWidgets, APillClickRunsTheHostsActionElseBringsTheMemorySiblingUp) {
    runs(VyraSuiteApp::kestrin, 77);
    int taps = 0;
    // The sibling is running here too, so the empty activated list shows that a supplied action
    // replaces the activation instead of adding to it.
    vyra::VyraVirtualMemoryHeaderPill hosted(emptySummary(), VyraLanguage::en, [&] { ++taps; }, suite.workspace);
    EXPECT_EQ(hosted.toolTip(), "Virtual Memory active — click to open Kestrin");
    QTest::mouseClick(&hosted, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(suite.workspace.activated.empty());

    // An empty std::function means no host action, so the click falls back to activating the
    // running sibling, known here by the id 77.
    vyra::VyraVirtualMemoryHeaderPill plain(emptySummary(), VyraLanguage::en, {}, suite.workspace);
    QTest::mouseClick(&plain, Qt::LeftButton);
    EXPECT_EQ(suite.workspace.activated, std::vector<std::int32_t>{77});
}

TEST(VyraGaugeCardContent, TheStatusFollowsCriticalPressureThenExpansionsThenUsedSwap) {
    struct Case {
        VyraVirtualMemorySummary summary;
        VyraColor color;
        const char* badgeEN;
        const char* badgeTR;
    };
    // One used byte of swap or one sparse disk is enough for ACTIVE, while warning pressure alone
    // leaves STANDBY. In the last row critical pressure beats the pool for the colour.
    const Case cases[] = {
        {with([](auto& s) { s.pressureLevel = "warning"; }), tokens::success(), "STANDBY", "HAZIR"},
        {with([](auto& s) { s.swapUsedBytes = 1; }), colors::swapCyan(), "ACTIVE", "AÇIK"},
        {with([](auto& s) { s.mountedSparseDiskCount = 1; }), colors::expansionViolet(), "ACTIVE", "AÇIK"},
        {with([](auto& s) {
             pool(s);
             s.pressureLevel = "critical";
         }),
         tokens::danger(), "ACTIVE", "AÇIK"},
    };
    for (const auto& c : cases) {
        const auto english = vyra::vyraGaugeCardContent(c.summary, VyraLanguage::en, tokens::success(), false);
        EXPECT_EQ(english.statusColor, c.color) << c.badgeEN;
        EXPECT_EQ(english.virtualArea.tint, c.color) << c.badgeEN;
        EXPECT_EQ(english.statusBadge, c.badgeEN);
        EXPECT_EQ(vyra::vyraGaugeCardContent(c.summary, VyraLanguage::tr, tokens::success(), false).statusBadge,
                  c.badgeTR);
    }
}

TEST(VyraGaugeCardContent, GaugesBadgesAndPillsReadTheSummary) {
    // With nothing virtual present the fraction has to be a plain 0, not the result of dividing by
    // an empty total.
    const auto idle = vyra::vyraGaugeCardContent(emptySummary(), VyraLanguage::tr, colors::diskMint(), false);
    EXPECT_EQ(idle.effectiveBadge, std::nullopt);
    EXPECT_EQ(idle.liveBadge, std::nullopt);
    EXPECT_EQ(idle.virtualArea.valueText, "0 B (Boşta)");
    EXPECT_EQ(idle.virtualArea.fraction, 0);
    EXPECT_EQ(idle.physical.valueText, "8.00 GB / 16.00 GB (50%)");
    EXPECT_EQ(idle.physical.tint, colors::diskMint());
    EXPECT_EQ(idle.statPills[0].label, "macOS Swap");
    EXPECT_EQ(idle.statPills[0].detail, std::nullopt);
    EXPECT_EQ(idle.statPills[1].value, "Kapalı");
    EXPECT_EQ(idle.statPills[3].value, "0 donuk");
    EXPECT_EQ(idle.statPills[3].tint, tokens::textMuted());

    // The virtual total is pool 2 GB + swap 4 GB = 6 GB, of which 0.5 + 1 = 1.5 GB is used, or
    // 25%. The effective size adds that total to the physical 16 GB, giving 22 GB.
    const auto busy = vyra::vyraGaugeCardContent(with([](auto& s) {
                                                     pool(s);
                                                     s.physicalUsedBytes = 20'000'000'000;
                                                     s.isKestrinRunning = true;
                                                     s.swapTotalBytes = 4'000'000'000;
                                                     s.swapUsedBytes = 1'000'000'000;
                                                     s.swapEncrypted = true;
                                                     s.swapFileCount = 2;
                                                     s.frozenAppCount = 3;
                                                 }),
                                                 VyraLanguage::en, colors::diskMint(), true);
    // 20 of 16 GB would be 125%. The text keeps the real amount, while the percentage and the
    // fraction stop at full.
    EXPECT_EQ(busy.physical.valueText, "20.00 GB / 16.00 GB (100%)");
    EXPECT_EQ(busy.physical.fraction, 1);
    EXPECT_EQ(busy.liveBadge, "Kestrin Live");
    EXPECT_EQ(busy.effectiveBadge, "Effective: 22.00 GB");
    EXPECT_EQ(busy.virtualArea.valueText, "1.50 GB / 6.00 GB (25%)");
    EXPECT_EQ(busy.statPills[0].label, "macOS Swap (2)");
    EXPECT_EQ(busy.statPills[0].value, "1.00 GB / 4.00 GB");
    EXPECT_EQ(busy.statPills[0].detail, "25% • AES-XTS");
    EXPECT_EQ(busy.statPills[1].value, "500.0 MB / 2.00 GB");
    EXPECT_EQ(busy.statPills[1].detail, "Main");
    EXPECT_EQ(busy.statPills[1].tint, colors::expansionViolet());
    EXPECT_EQ(busy.statPills[3].value, "3 frozen");
    EXPECT_EQ(busy.statPills[3].tint, tokens::warning());
    ASSERT_EQ(busy.actions.size(), 3u);
    EXPECT_EQ(busy.actions[1].label, "Thaw (3)");
    EXPECT_EQ(busy.actions[2].confirmation, std::nullopt);
    // With no frozen apps the list shrinks to two, so an action's position in it isn't fixed.
    EXPECT_EQ(vyra::vyraGaugeCardContent(emptySummary(), VyraLanguage::en, colors::diskMint(), true).actions.size(), 2u);
}

TEST(VyraGaugeCardContent, AGaugeBarStaysOnItsTrackAndShowsASliverOnceAnythingIsUsed) {
    // Zero and negative fractions draw nothing. A tiny positive one is raised to a minimum: 0.001
    // of 200 would be 0.2, but the width is 4. At the other end 1.5 would give 300 and is held to
    // the track's 200.
    EXPECT_EQ(vyra::vyraGaugeFillWidth(0, 200), 0);
    EXPECT_EQ(vyra::vyraGaugeFillWidth(-1, 200), 0);
    EXPECT_EQ(vyra::vyraGaugeFillWidth(0.001, 200), 4);
    EXPECT_EQ(vyra::vyraGaugeFillWidth(0.25, 200), 50);
    EXPECT_EQ(vyra::vyraGaugeFillWidth(1.5, 200), 200);
}

TEST_F(VirtualMemoryWidgets, CardButtonsSendToTheMemorySiblingAndConfirmOnlyWhatWentOut) {
    // The card has buttons only if the sibling is found when it is built, so the install comes
    // first.
    install(VyraSuiteApp::kestrin);
    std::vector<std::string> feedback;
    const auto summary = with([](auto& s) { s.frozenAppCount = 3; });
    vyra::VyraVirtualMemoryGaugeCard card(summary, VyraLanguage::en, colors::swapCyan(), VyraSuiteApp::drevon,
                                          [&](const std::string& text) { feedback.push_back(text); }, bus);
    ASSERT_EQ(card.actionButtons().size(), 3u);

    card.actionButtons()[2]->click();  // the disk lab opens the sibling in front, with no confirmation
    ASSERT_EQ(suite.workspace.opened.size(), 1u);
    EXPECT_TRUE(suite.workspace.opened[0].second);
    EXPECT_TRUE(feedback.empty());

    runs(VyraSuiteApp::kestrin, 77);
    EXPECT_EQ(notificationsFor(VyraSuiteApp::kestrin, [&] { card.actionButtons()[0]->click(); }), 1);
    EXPECT_TRUE(suite.workspace.activated.empty());
    EXPECT_EQ(feedback, std::vector<std::string>{"Triggered Kestrin Smart RAM Offload"});
    // The notification is only part of the delivery: the command itself is JSON in the sibling's
    // drop file, and its kind is read back from there.
    const auto stored = host::parseJson(testsupport::readFile(dropFile(VyraSuiteApp::kestrin)));
    EXPECT_EQ(stored["kind"], "kestrinSmartOffload");

    // Neither running nor installed, the sibling can't be reached. The buttons were made earlier
    // and still accept clicks, so the refusal has to come at click time and add no feedback.
    suite.workspace.running.clear();
    std::filesystem::remove_all(host::paths::home() / "Applications");
    card.actionButtons()[1]->click();  // refused: nothing more is said
    EXPECT_EQ(feedback.size(), 1u);
}

TEST_F(VirtualMemoryWidgets, TheHeaderButtonsMoveBelowTheBadgesWhenTheRowDoesNotFit) {
    install(VyraSuiteApp::kestrin);
    std::vector<int> buttonTops;
    for (const auto& [width, oneRow] : {std::pair{900, true}, std::pair{340, false}}) {
        vyra::VyraVirtualMemoryGaugeCard card(emptySummary(), VyraLanguage::tr, colors::swapCyan(),
                                              VyraSuiteApp::drevon, {}, bus);
        card.setAttribute(Qt::WA_DontShowOnScreen);
        card.resize(width, card.heightForWidth(width));
        card.show();
        // Pending layout work has to finish before positions are read, or stale geometry would be
        // compared.
        QApplication::processEvents();
        EXPECT_EQ(card.headerIsOneRow(), oneRow) << width;
        buttonTops.push_back(card.actionButtons()[0]->mapTo(&card, QPoint(0, 0)).y());
    }
    EXPECT_GT(buttonTops[1], buttonTops[0] + 10) << "below the badges";
    // The folder has to go before the next card is built, since an existing card keeps its
    // buttons.
    std::filesystem::remove_all(host::paths::home() / "Applications");
    vyra::VyraVirtualMemoryGaugeCard bare(emptySummary(), VyraLanguage::en, colors::swapCyan(), VyraSuiteApp::drevon,
                                          {}, bus);
    EXPECT_TRUE(bare.actionButtons().empty());
}

}  // namespace
