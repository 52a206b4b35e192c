// The latency map repaints only what a progress update changed: the cells that took a new tier and the outline
// of a choice that moved, not the whole map; the progress line above it is drawn with the next paint, and only
// when its fill moved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>

#include <cmath>

#include "DrevonApp/Views/SmartProgressLine.hpp"
#include "DrevonApp/Views/SurfaceHeatMap.hpp"
#include "UISupport/QtTestApplication.hpp"

namespace drevon::app {
namespace {

// Keeps the area of every repaint of the map.
class PaintRecorder : public QObject {
public:
    // Adds up the exact regions, not their bounding boxes, so two distant cells do not count the
    // space between them. Returning false lets the widget still handle the event and paint.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion painted;
};

class SurfaceHeatMapTests : public ::testing::Test {
protected:
    // The first paint of a newly shown map covers it whole, so it is settled here and each test
    // starts with an empty record.
    SurfaceHeatMapTests() {
        map_.resize(720, SurfaceHeatMap::mapHeight);
        map_.showCells(tiers_, 0, std::nullopt);
        map_.show();
        map_.installEventFilter(&recorder_);
        settle();
    }

    void settle() {
        // Pending paints must run before the record is emptied, or they would be counted against
        // the next step.
        QApplication::processEvents();
        recorder_.painted = {};
    }

    // Three pixels of margin leave room for an outline and soft edges; the result is rounded
    // outwards to whole pixels.
    QRect around(std::int64_t cell) const { return map_.cellRectInWidget(cell).adjusted(-3, -3, 3, 3).toAlignedRect(); }

    // Declared before the map because Qt needs its application object before any widget is made.
    QApplication& application_ = testsupport::qtApplication();
    SurfaceHeatMap map_;
    PaintRecorder recorder_;
    std::vector<SurfaceLatencyTier> tiers_ = std::vector(512, SurfaceLatencyTier::untested);
};

TEST_F(SurfaceHeatMapTests, ANewTierRepaintsOnlyItsCell) {
    tiers_[200] = SurfaceLatencyTier::badBlock;
    // The second argument goes from 0 to 201 in the same call, and that too may repaint nothing
    // beyond the cell.
    map_.showCells(tiers_, 201, std::nullopt);
    QApplication::processEvents();
    // Needed beside the next check, which an empty region would also pass.
    EXPECT_FALSE(recorder_.painted.isEmpty());
    EXPECT_TRUE(recorder_.painted.subtracted(around(200)).isEmpty());

    settle();
    map_.showCells(tiers_, 201, std::nullopt);
    QApplication::processEvents();
    EXPECT_TRUE(recorder_.painted.isEmpty());
}

TEST_F(SurfaceHeatMapTests, AMovedChoiceRepaintsTheOldAndTheNewCell) {
    map_.showCells(tiers_, 512, 3);
    settle();
    map_.showCells(tiers_, 512, 300);
    QApplication::processEvents();
    const QRegion allowed = QRegion(around(3)) + QRegion(around(300));
    EXPECT_TRUE(recorder_.painted.subtracted(allowed).isEmpty());
    // The bare cells are used here, without the margin, so a paint that touched only the
    // surroundings would not do.
    EXPECT_TRUE(recorder_.painted.intersects(map_.cellRectInWidget(3).toAlignedRect()));
    EXPECT_TRUE(recorder_.painted.intersects(map_.cellRectInWidget(300).toAlignedRect()));
}

TEST_F(SurfaceHeatMapTests, MoreRowsRepaintTheWholeMap) {
    // 600 cells instead of 512 need more rows, which moves the cells already there.
    map_.showCells(std::vector(600, SurfaceLatencyTier::good), 600, std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(recorder_.painted.boundingRect(), map_.rect());
}

TEST(SmartProgressLineTests, AProgressIsDrawnWithTheNextPaintAndOnlyWhenItsFillMoves) {
    testsupport::qtApplication();
    SmartProgressLine line(6);
    line.resize(400, 6);
    line.show();
    PaintRecorder recorder;
    line.installEventFilter(&recorder);
    QApplication::processEvents();
    const auto paintsAfter = [&](double fraction, const QColor& tint) {
        recorder.painted = {};
        line.showProgress(fraction, tint);
        // Read before events are processed: showProgress may only ask for a paint, not carry one
        // out itself.
        const bool paintedAtOnce = !recorder.painted.isEmpty();
        QApplication::processEvents();
        EXPECT_FALSE(paintedAtOnce) << fraction;
        return !recorder.painted.isEmpty();
    };
    const QColor green(Qt::green);
    EXPECT_TRUE(paintsAfter(0.5, green));
    EXPECT_FALSE(paintsAfter(0.5001, green)) << "less than a point more";
    // The fill stays in place here, but a new tint has to be painted as well.
    EXPECT_TRUE(paintsAfter(0.5, Qt::red));
    // 2 is limited to 1, so the fill grows from half to full; not-a-number below counts as 0 and
    // empties it.
    EXPECT_TRUE(paintsAfter(2, Qt::red));
    EXPECT_EQ(line.fraction(), 1);
    EXPECT_TRUE(paintsAfter(std::nan(""), Qt::red));
    EXPECT_EQ(line.fraction(), 0);
}

}  // namespace
}  // namespace drevon::app
