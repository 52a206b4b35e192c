/*
 * Checks the layout parts the suite widgets share: the column count of the adaptive grid, the
 * label that shrinks and elides, and the label that wraps. The labels are measured with a real
 * font, so most checks compare one measurement with another instead of naming pixel heights.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraAdaptiveGridLayout.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraWrappingLabel.hpp"

namespace {

TEST(VyraAdaptiveGridLayout, AsManyColumnsAsFitAtTheMinimumWidthAndNeverNone) {
    struct Case {
        double width;
        int columns;
    };
    // n columns need n times 135 plus n - 1 gaps of 6. Four need 540 + 18 = 558, so 557 gives
    // three; two need 276, so 275 gives one. Zero and negative widths still give one column, and a
    // huge width stops at 1000.
    for (const auto& c : {Case{558, 4}, Case{557, 3}, Case{276, 2}, Case{275, 1}, Case{0, 1}, Case{-40, 1}, Case{1e12, 1000}}) {
        EXPECT_EQ(vyra::vyraAdaptiveColumnCount(c.width, 135, 6), c.columns) << c.width;
    }
    // A minimum width of zero gives one column instead of an endless number.
    EXPECT_EQ(vyra::vyraAdaptiveColumnCount(300, 0, 6), 1);
}

TEST(VyraElidedLabel, WrapsWithinItsLineLimitAndElidesTheRest) {
    testsupport::qtApplication();
    const QString text = "Writing cold pages of the frozen apps to the disk pool “Main Pool” and verifying them";
    const QFont font = vyra::vyraMonospacedFont(9.5, QFont::Normal);
    // The last two values are the line limit and the smallest font scale; a scale of 1 rules out
    // shrinking, so the text has to wrap and then elide.
    vyra::VyraElidedLabel twoLines(text, {font, Qt::white, Qt::ElideRight, 2, 1});
    // The shown lines depend on the label's size, so it is resized before they are read.
    twoLines.resize(220, twoLines.heightForWidth(220));
    const auto lines = twoLines.shownLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    // The second line adds one line spacing; the room accented capitals need stays above the first alone.
    EXPECT_NEAR(twoLines.heightForWidth(220) - twoLines.heightForWidth(2000), QFontMetricsF(font).lineSpacing(), 1);

    vyra::VyraElidedLabel shrinking("1.25 GB / 8.00 GB", {font, Qt::white, Qt::ElideRight, 1, 0.8});
    const int full = shrinking.sizeHint().width();
    // Nine tenths of the full width can be met by a font above the 0.8 limit, so the text stays
    // whole. Half the width cannot: the font stops at 0.8 of its size and the rest is elided.
    shrinking.resize(full * 9 / 10, shrinking.sizeHint().height());
    EXPECT_LT(shrinking.shownFont().pointSizeF(), font.pointSizeF());
    EXPECT_EQ(shrinking.shownLines(), QStringList{"1.25 GB / 8.00 GB"}) << "smaller, not cut";
    shrinking.resize(full / 2, shrinking.sizeHint().height());
    EXPECT_DOUBLE_EQ(shrinking.shownFont().pointSizeF(), font.pointSizeF() * 0.8);
    EXPECT_TRUE(shrinking.shownLines()[0].endsWith(QChar(0x2026)));
}

// Both labels remember their heights per width; a new text or font must be measured afresh.
TEST(WrappingLabels, ANewTextIsMeasuredAfresh) {
    testsupport::qtApplication();
    const QString longText = "Writing cold pages of the frozen apps to the disk pool and verifying them";
    const QFont font = vyra::vyraMonospacedFont(9.5, QFont::Normal);
    vyra::VyraElidedLabel elided(longText, {font, Qt::white, Qt::ElideRight, 4, 1});
    // At 4000 wide the text fits on one line, which gives the height that the short text must have
    // later.
    const int oneLine = elided.heightForWidth(4000);
    EXPECT_GT(elided.heightForWidth(200), oneLine);
    elided.setText("Short");
    // The same width of 200 was asked before with the long text, so a remembered height would show
    // up here.
    EXPECT_EQ(elided.heightForWidth(200), oneLine);
    EXPECT_LT(elided.sizeHint().width(), 100);

    vyra::VyraWrappingLabel wrapping;
    wrapping.setFont(font);
    wrapping.setText(longText);
    const int wrapped = wrapping.heightForWidth(200);
    EXPECT_GT(wrapped, wrapping.heightForWidth(4000));
    wrapping.setText("Short");
    EXPECT_LT(wrapping.heightForWidth(200), wrapped);
    // Going back to the first text must give the first height again, not the one of "Short".
    wrapping.setText(longText);
    EXPECT_EQ(wrapping.heightForWidth(200), wrapped);
    // Twice the font size with the same text and width, so only a fresh measurement comes out
    // taller.
    wrapping.setFont(vyra::vyraMonospacedFont(19, QFont::Normal));
    EXPECT_GT(wrapping.heightForWidth(200), wrapped);
}

}  // namespace
