/*
 * Checks placeStudioWindow against a table of screens: from the available area, the frame's
 * margins, an optional remembered geometry and the usual and smallest sizes, it returns a geometry
 * and a minimum size. Each row names the size expected, and the loop derives the other conditions
 * from the same inputs.
 */
#include <gtest/gtest.h>

#include "DrevonApp/Controllers/StudioWindowPlacement.hpp"

namespace drevon::app::testing {
namespace {

constexpr QSize usual{1260, 800};
constexpr QSize smallest{1000, 640};
// Left, top, right, bottom: the frame takes 8 from the width and 34 from the height.
const QMargins frame{4, 30, 4, 4};

// The whole window, title bar and border included, lies on the screen's available area, and may not be made
// smaller than its minimum nor need more than the screen has.
TEST(StudioWindowPlacement, TheWholeWindowOpensOnTheScreenAtItsUsualSizeWhereThatFits) {
    struct Case {
        std::string name;
        QRect available;
        std::optional<QRect> remembered;
        QSize size;
    };
    // At 1366x768 the frame leaves 1358x734, so the usual 1260x800 keeps its width and comes down
    // to 734 high. At 1000x640 it leaves 992x606, and even the smallest size gives way.
    const std::vector<Case> cases{
        {"1400x900", QRect(0, 0, 1400, 900), std::nullopt, usual},
        {"1366x768", QRect(0, 0, 1366, 768), std::nullopt, QSize(1260, 734)},
        {"1000x640", QRect(0, 0, 1000, 640), std::nullopt, QSize(992, 606)},
        {"1366x768 below a panel", QRect(0, 28, 1366, 740), std::nullopt, QSize(1260, 706)},
        {"a second screen to the right", QRect(1920, 0, 1366, 768), std::nullopt, QSize(1260, 734)},
        {"remembered and still fitting", QRect(0, 0, 1366, 768), QRect(40, 60, 1100, 650), QSize(1100, 650)},
        {"remembered, hanging off the screen", QRect(0, 0, 1366, 768), QRect(900, 500, 1100, 650), QSize(1100, 650)},
        {"remembered from a larger screen", QRect(0, 0, 1366, 768), QRect(10, 40, 1300, 760), QSize(1260, 734)},
        {"remembered on a screen no longer there", QRect(0, 0, 1000, 640), QRect(2000, 40, 1100, 700),
         QSize(992, 606)},
    };
    for (const auto& c : cases) {
        const auto placed = placeStudioWindow(c.available, frame, c.remembered, usual, smallest);
        EXPECT_EQ(placed.geometry.size(), c.size) << c.name;
        EXPECT_TRUE(c.available.contains(placed.geometry.marginsAdded(frame))) << c.name;
        EXPECT_TRUE(c.available.marginsRemoved(frame).contains(QRect(placed.geometry.topLeft(), placed.minimum)))
            << c.name;
        EXPECT_EQ(placed.minimum, smallest.boundedTo(c.available.marginsRemoved(frame).size())) << c.name;
        // A remembered place that fits with its frame must be kept exactly. The one at (900, 500)
        // has the expected size but reaches past x 1366, so it is left out here.
        if (c.remembered && c.remembered->size() == c.size && c.available.contains(c.remembered->marginsAdded(frame))) {
            EXPECT_EQ(placed.geometry, *c.remembered) << c.name << ": moved although it fitted";
        }
    }
}

}  // namespace
}  // namespace drevon::app::testing
