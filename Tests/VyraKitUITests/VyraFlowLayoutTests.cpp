/*
 * Checks how items of known sizes break into rows, first as plain arithmetic and then on real
 * widgets. The geometry tests need no Qt application: measuring answers the total size for an
 * optional width, placing answers a frame per item inside given bounds. They wrap by slightly
 * different limits, which one test pins down. The widget test then expects the same wrapping from
 * a layout's hints and from the geometry it gives its children.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraFlowLayout.hpp"
#include "VyraKit/Design/VyraFlowLayoutGeometry.hpp"

namespace {

using vyra::VyraFlowLayoutGeometry;
using vyra::VyraFlowRect;
using vyra::VyraFlowSize;

// 10 separates neighbours in a row and 4 separates rows, so items 30, 40 and 50 wide need 30 + 10
// + 40 + 10 + 50 = 140.
const VyraFlowLayoutGeometry geometry{10, 4};

// A proposed width comes back unchanged, even if an item is wider (200 in 100 still reports 100);
// without one, the single row's own width is reported.
TEST(VyraFlowLayoutGeometry, MeasuresRowsAgainstTheProposedWidth) {
    struct Case {
        const char* what;
        std::vector<VyraFlowSize> items;
        std::optional<double> width;
        VyraFlowSize expected;
    };
    const std::vector<Case> cases = {
        {"nothing, finite width", {}, 120, {120, 0}},
        {"nothing, no width", {}, std::nullopt, {0, 0}},
        {"no width: one row without a trailing gap", {{30, 10}, {40, 20}, {50, 5}}, std::nullopt, {140, 20}},
        {"exact fit stays on the row", {{50, 10}, {50, 10}}, 110, {110, 10}},
        {"wrap adds the row and the line gap", {{50, 10}, {50, 12}, {50, 8}}, 110, {110, 12 + 4 + 8}},
        {"row height is the tallest of the row", {{20, 30}, {20, 5}, {100, 7}}, 60, {60, 30 + 4 + 7}},
        {"a wide item takes its own row", {{10, 5}, {200, 6}, {10, 7}}, 100, {100, 5 + 4 + 6 + 4 + 7}},
        {"a wide first item does not wrap before itself", {{200, 6}}, 100, {100, 6}},
        {"half a point over wraps when measured", {{50, 10}, {50.5, 10}}, 110, {110, 24}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geometry.measure(c.items, c.width), c.expected) << c.what;
    }
}

TEST(VyraFlowLayoutGeometry, PlacesRowsFromTheBoundsOrigin) {
    const VyraFlowRect bounds{5, 7, 100, 80};
    // The right edge is 5 + 100 = 105, and rows start at 7 + 20 + 4 = 31, 31 + 6 + 4 = 41 and 41 +
    // 9 + 4 = 54.
    const auto frames = geometry.place({{40, 10}, {40, 20}, {30, 6}, {150, 9}, {10, 3}}, bounds);
    const std::vector<VyraFlowRect> expected = {
        {5, 7, 40, 10},  {55, 7, 40, 20},   // the tallest sets the row's height; both share its top
        {5, 31, 30, 6},                     // 95 + 30 > 105: new row
        {5, 41, 150, 9},                    // wider than the bounds: alone, at the leading edge
        {5, 54, 10, 3},                     // and the next one starts a new row
    };
    EXPECT_EQ(frames, expected);
}

TEST(VyraFlowLayoutGeometry, PlacementToleratesHalfAPointThatMeasuringDoesNot) {
    const std::vector<VyraFlowSize> items = {{50, 10}, {50.5, 10}};
    const auto frames = geometry.place(items, {0, 0, 110, 100});
    EXPECT_EQ(frames[1], (VyraFlowRect{60, 0, 50.5, 10}));  // stays on the first row
    EXPECT_EQ(geometry.measure(items, 110).height, 24);     // measured as two rows
    // 50 + 10 + 50.6 is 110.6, past the half point allowed over 110, so the item drops to y = 10 +
    // 4.
    const auto over = geometry.place({{50, 10}, {50.6, 10}}, {0, 0, 110, 100});
    EXPECT_EQ(over[1].y, 14);
}

// A bare QWidget has no valid size hint, so the boxes supply a known one.
class FixedBox : public QWidget {
public:
    explicit FixedBox(QSize size) : size_(size) {}
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

TEST(VyraFlowLayout, WrapsWidgetsAndReportsHeightForWidth) {
    testsupport::qtApplication();
    QWidget host;
    auto* layout = new vyra::VyraFlowLayout(6, 3, &host);
    std::vector<QWidget*> boxes;
    for (const QSize size : {QSize(40, 10), QSize(40, 14), QSize(40, 10)}) {
        boxes.push_back(new FixedBox(size));
        layout->addWidget(boxes.back());
    }
    auto* hidden = new FixedBox(QSize(500, 90));
    // The host is never shown, so the other boxes are not visible either and still count; only the
    // explicit hide() takes this one out.
    layout->addWidget(hidden);
    hidden->hide();  // takes no room and no gap

    // 40 + 6 + 40 + 6 + 40 = 132 on one row; at 90 only two boxes fit (86), and the third starts
    // at 14 + 3 = 17.
    EXPECT_EQ(layout->sizeHint(), QSize(132, 14));
    EXPECT_EQ(layout->heightForWidth(132), 14);
    EXPECT_EQ(layout->heightForWidth(90), 14 + 3 + 10);
    // The widest and the tallest shown box set the minimum, since any row can shrink to one item.
    EXPECT_EQ(layout->minimumSize(), QSize(40, 14));

    layout->setGeometry(QRect(0, 0, 90, 40));
    EXPECT_EQ(boxes[0]->geometry(), QRect(0, 0, 40, 10));
    EXPECT_EQ(boxes[1]->geometry(), QRect(46, 0, 40, 14));
    EXPECT_EQ(boxes[2]->geometry(), QRect(0, 17, 40, 10));
}

}  // namespace
