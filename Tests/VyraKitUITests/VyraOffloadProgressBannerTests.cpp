/*
 * Checks how an offload run is turned into what its banner shows, and that the banner's button
 * calls the right action. run() makes a progress record; vyraOffloadProgressContent turns it, with
 * a language and two flags telling whether a cancel and a dismiss action exist, into texts,
 * colours, step pills and a button choice. Those tests need no widgets. The last test builds real
 * banners, where the presence of the callbacks takes the place of the flags.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <limits>

#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraOffloadProgressBanner.hpp"
#include "VyraKit/Design/VyraOffloadProgressContent.hpp"
#include "VyraKit/Design/VyraSuiteColors.hpp"
#include "VyraKit/Design/VyraTintedCapsule.hpp"

namespace {

using vyra::KestrinOffloadLiveProgress;
using vyra::VyraColor;
using vyra::VyraLanguage;
using vyra::VyraOffloadBannerButton;
namespace tokens = vyra::VyraGlassTokens;

// A run as it reads from the sibling's status: values as written, not limited.
KestrinOffloadLiveProgress run(bool running, bool completed, std::int64_t step, double fraction = 0.5,
                               std::string pressure = "normal") {
    KestrinOffloadLiveProgress progress;
    progress.isRunning = running;
    // Running and completed are set apart from each other; both false stands for a run that
    // stopped before it finished.
    progress.isCompletedSummary = completed;
    progress.stepIndex = step;
    progress.totalSteps = 4;
    progress.fractionCompleted = fraction;
    // The two languages get different texts, so a test can tell which one was picked.
    progress.phaseTitleEN = "Swap wave";
    progress.phaseTitleTR = "Swap dalgası";
    progress.detailEN = "Paging out Safari";
    progress.detailTR = "Safari diske yazılıyor";
    // Gigabytes are counted in powers of ten: these two values read "1.00 GB / 4.00 GB".
    progress.allocatedBytes = 1'000'000'000;
    progress.targetBytes = 4'000'000'000;
    progress.livePressure = std::move(pressure);
    return progress;
}

// The record carries "critical", which colours a running banner as danger; a completed run must
// ignore it.
TEST(VyraOffloadProgressContent, AFinishedRunIsDoneInTheSuccessColourWhateverThePressure) {
    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        const auto content = vyra::vyraOffloadProgressContent(run(false, true, 4, 1, "critical"), language, true, true);
        EXPECT_FALSE(content.isRunning);
        EXPECT_EQ(content.badgeText, language == VyraLanguage::en ? "DONE" : "TAMAMLANDI");
        EXPECT_EQ(content.accent, tokens::success());
        EXPECT_EQ(content.percentageText, "100%");
        // Both byte counts are set in the record, so it is the completion that drops the
        // allocation text.
        EXPECT_EQ(content.allocationText, std::nullopt);
        EXPECT_EQ(content.button, VyraOffloadBannerButton::dismiss);
        for (const auto& step : content.steps) {
            EXPECT_EQ(step.symbol, "checkmark.circle.fill");
            EXPECT_EQ(step.color, tokens::success());
            EXPECT_EQ(step.fillOpacity, 0.14);
        }
    }
    // The last flag is false, meaning there is no dismiss action, so a finished run gets no button
    // at all.
    EXPECT_EQ(vyra::vyraOffloadProgressContent(run(false, true, 4), VyraLanguage::en, true, false).button,
              VyraOffloadBannerButton::none);
}

TEST(VyraOffloadProgressContent, StepsBeforeTheCurrentOneAreDoneTheCurrentOneGlowsTheRestWait) {
    // What one step pill is expected to look like; the three kinds below are combined into a row
    // of four for each case.
    struct Pill {
        const char* symbol;
        VyraColor color;
        double opacity;
        bool emphasized;
    };
    const auto violet = vyra::VyraSuiteColors::expansionViolet();
    const Pill done{"checkmark.circle.fill", tokens::success(), 0.14, true};
    const Pill current{"bolt.circle.fill", violet, 0.22, true};
    const Pill waiting{"circle", tokens::textMuted(), 0.06, false};
    struct Case {
        bool running;
        std::int64_t step;
        std::string badge;
        std::array<Pill, 4> pills;
    };
    // At step 3 of a running record, pills 1 and 2 are done, 3 is current and 4 waits. When
    // stopped at step 2, pill 1 is done but pill 2 waits like the rest, because no step is current
    // without a running run.
    const Case cases[] = {
        {true, 3, "STEP 3/4", {done, done, current, waiting}},
        {false, 2, "STEP 2/4", {done, waiting, waiting, waiting}},  // stopped without finishing
    };
    for (const auto& c : cases) {
        const auto content = vyra::vyraOffloadProgressContent(run(c.running, false, c.step), VyraLanguage::en, true,
                                                              true);
        EXPECT_EQ(content.isRunning, c.running);
        EXPECT_EQ(content.badgeText, c.badge);
        EXPECT_EQ(content.button, c.running ? VyraOffloadBannerButton::cancel : VyraOffloadBannerButton::dismiss);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(content.steps[i].symbol, c.pills[i].symbol) << c.step << " pill " << i;
            EXPECT_EQ(content.steps[i].color, c.pills[i].color) << c.step << " pill " << i;
            EXPECT_EQ(content.steps[i].fillOpacity, c.pills[i].opacity) << c.step << " pill " << i;
            EXPECT_EQ(content.steps[i].emphasized, c.pills[i].emphasized) << c.step << " pill " << i;
        }
    }
    // Step 5 lies past all four pills, so each of them comes before the current step and counts as
    // done.
    const auto beyond = vyra::vyraOffloadProgressContent(run(true, false, 5), VyraLanguage::tr, false, true);
    // The badge takes its total from the record: with totalSteps 5 it reads "STEP 5/5", although
    // there are still four pills.
    EXPECT_EQ(vyra::vyraOffloadProgressContent([] {
                  auto progress = run(true, false, 5);
                  progress.totalSteps = 5;
                  return progress;
              }(), VyraLanguage::en, true, true).badgeText,
              "STEP 5/5");
    for (const auto& step : beyond.steps) EXPECT_EQ(step.symbol, "checkmark.circle.fill");
    EXPECT_EQ(beyond.steps[3].title, "4. İade & Sonuç");
    EXPECT_EQ(beyond.button, VyraOffloadBannerButton::none) << "running without a cancel action";
}

TEST(VyraOffloadProgressContent, TheAccentFollowsTheExactPressureWord) {
    // The match is case-sensitive, so "Critical" gets the same violet as "normal".
    const std::pair<const char*, VyraColor> cases[] = {{"critical", tokens::danger()},
                                                       {"Critical", vyra::VyraSuiteColors::expansionViolet()},
                                                       {"warning", tokens::warning()},
                                                       {"normal", vyra::VyraSuiteColors::expansionViolet()}};
    for (const auto& [pressure, accent] : cases) {
        EXPECT_EQ(vyra::vyraOffloadProgressContent(run(true, false, 2, 0.5, pressure), VyraLanguage::en, true, true)
                      .accent,
                  accent)
            << pressure;
    }
}

TEST(VyraOffloadProgressContent, PercentageAllocationAndDetailFollowTheRecord) {
    // Halves round away from zero: 0.125 is 12.5 and reads 13%, -0.005 is -0.5 and reads -1%.
    // Values outside 0 to 1 are not limited, so 1.7 reads 170%. A number too large to show as a
    // whole percentage, or an infinite one, gives a dash.
    const std::pair<double, const char*> percentages[] = {{0.125, "13%"},
                                                          {0, "0%"},
                                                          {1.7, "170%"},
                                                          {-0.005, "-1%"},
                                                          {1e300, "—%"},
                                                          {std::numeric_limits<double>::infinity(), "—%"}};
    for (const auto& [fraction, text] : percentages) {
        EXPECT_EQ(vyra::vyraOffloadProgressContent(run(true, false, 1, fraction), VyraLanguage::en, true, true)
                      .percentageText,
                  text)
            << fraction;
    }

    auto progress = run(true, false, 2);
    EXPECT_EQ(vyra::vyraOffloadProgressContent(progress, VyraLanguage::en, true, true).allocationText,
              "1.00 GB / 4.00 GB");
    // Without a target there is nothing to measure the allocation against, so the text is left out
    // rather than shown with a zero.
    progress.targetBytes = 0;
    EXPECT_EQ(vyra::vyraOffloadProgressContent(progress, VyraLanguage::en, true, true).allocationText, std::nullopt);

    // An empty Turkish detail falls back to the English one; with both empty there is no detail,
    // not an empty string.
    progress.detailTR = "";
    EXPECT_EQ(vyra::vyraOffloadProgressContent(progress, VyraLanguage::tr, true, true).detail, "Paging out Safari");
    progress.detailEN = "";
    EXPECT_EQ(vyra::vyraOffloadProgressContent(progress, VyraLanguage::tr, true, true).detail, std::nullopt);
}

// The width is the fraction times the track: 0.5 of 300 is 150, and 1.5 gives 450, past the
// track's end. A positive fraction gets at least 6, so 0.001, which would be 0.3, still shows.
// Zero, a negative fraction and NaN give 0.
TEST(VyraOffloadProgressContent, TheBarShowsASliverOnceAnythingIsDone) {
    EXPECT_EQ(vyra::vyraOffloadBarFillWidth(0, 300), 0);
    EXPECT_EQ(vyra::vyraOffloadBarFillWidth(-0.2, 300), 0);
    EXPECT_EQ(vyra::vyraOffloadBarFillWidth(std::nan(""), 300), 0);
    EXPECT_EQ(vyra::vyraOffloadBarFillWidth(0.001, 300), 6);
    EXPECT_EQ(vyra::vyraOffloadBarFillWidth(0.5, 300), 150);
    EXPECT_EQ(vyra::vyraOffloadBarFillWidth(1.5, 300), 450);
}

TEST(VyraOffloadProgressBanner, CompactLeavesOutThePillsAndTheButtonsCallTheirActions) {
    // Qt needs its application object before the first widget is made.
    testsupport::qtApplication();
    int cancelled = 0;
    int dismissed = 0;
    // Counts just the pill of the first step, told by its "1. " prefix, so 1 means the row of
    // pills is there. The prefix also keeps out other capsules, such as a badge reading "STEP
    // 2/4".
    const auto pillCount = [](const QWidget& banner) {
        int pills = 0;
        for (auto* child : banner.findChildren<QWidget*>()) {
            const auto* capsule = dynamic_cast<vyra::VyraTintedCapsule*>(child);
            if (capsule && capsule->text().startsWith("1. ")) ++pills;
        }
        return pills;
    };
    // The third argument is compact, and after it come the cancel and the dismiss action. A
    // running banner must use the first of the two.
    vyra::VyraOffloadProgressBanner regular(run(true, false, 2), VyraLanguage::en, false, [&] { ++cancelled; },
                                            [&] { ++dismissed; });
    EXPECT_EQ(pillCount(regular), 1);
    ASSERT_NE(dynamic_cast<vyra::VyraButton*>(regular.button()), nullptr);
    QTest::mouseClick(regular.button(), Qt::LeftButton);
    EXPECT_EQ(cancelled, 1);

    vyra::VyraOffloadProgressBanner compact(run(false, true, 4), VyraLanguage::en, true, [&] { ++cancelled; },
                                            [&] { ++dismissed; });
    EXPECT_EQ(pillCount(compact), 0);
    ASSERT_NE(compact.button(), nullptr);
    compact.button()->click();
    EXPECT_EQ(dismissed, 1);
    // Still 1 from the first banner: the finished one called dismiss and left cancel alone.
    EXPECT_EQ(cancelled, 1);

    // An empty cancel callback leaves a running banner without a button, even though a dismiss
    // action was given.
    vyra::VyraOffloadProgressBanner bare(run(true, false, 2), VyraLanguage::en, true, {}, [&] { ++dismissed; });
    EXPECT_EQ(bare.button(), nullptr);
}

}  // namespace
