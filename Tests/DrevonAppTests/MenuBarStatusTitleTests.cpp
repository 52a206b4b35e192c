/*
 * Runs a table of fleet states through menuBarStatusTitle: scan progress hides everything else, an
 * alert count hides the score, and a temperature appears only beside a score.
 */
#include <gtest/gtest.h>

#include "DrevonApp/Controllers/MenuBarStatusTitle.hpp"

namespace drevon::app {
namespace {

TEST(MenuBarStatusTitleTests, ProgressThenAlertThenScoreAndTemperature) {
    const std::optional<double> noScan;
    const std::optional<std::int64_t> none;
    struct Case {
        MenuBarFleetState state;
        const char* title;
    };
    // 0.415 gives 42% and 0.005 gives 1%, so the fraction is rounded, not cut off.
    const Case cases[] = {
        {{noScan, 0, none, none}, ""},
        {{0.415, 2, 87, 41}, " 42%"},
        {{0.004, 0, none, none}, " 0%"},
        {{0.005, 0, none, none}, " 1%"},
        {{1.0, 0, none, none}, " 100%"},
        {{noScan, 1, 87, 41}, " !"},
        {{noScan, 0, 87, none}, " 87%"},
        {{noScan, 0, 64, 52}, " 64% \u00b7 52\u00b0"},
        {{noScan, 0, none, 52}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(menuBarStatusTitle(c.state), c.title);
}

}  // namespace
}  // namespace drevon::app
