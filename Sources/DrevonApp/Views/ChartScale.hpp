#pragma once
// The axis and scaling helper of the studio's charts (trend, histogram, throughput curve, scatter,
// oscilloscope): a linear map of values onto pixels, a plot area with one map per axis, and round tick
// values. Each chart decides its own value spans; this only maps them.

#include <QPointF>
#include <QRectF>

#include <vector>

namespace drevon::app {

class ChartScale {
public:
    // A span that is empty, reversed or not finite maps every value to the middle of the pixels.
    ChartScale(double valueLow, double valueHigh, double pixelLow, double pixelHigh);

    // Values outside the span land on its nearer end; a value that is not finite on the low end.
    double pixel(double value) const;
    double valueLow() const { return valueLow_; }
    double valueHigh() const { return valueHigh_; }

private:
    double valueLow_;
    double valueHigh_;
    double pixelLow_;
    double pixelHigh_;
    bool degenerate_;
};

// A plot area with x growing to the right and y growing upwards.
struct ChartPlot {
    QRectF area;
    ChartScale x;
    ChartScale y;

    ChartPlot(const QRectF& area, double xLow, double xHigh, double yLow, double yHigh);
    QPointF point(double xValue, double yValue) const;
};

// Round values (1, 2 or 5 times a power of ten apart) from the first at or above `low` to the last at or
// below `high`, at most `maxCount` of them; none for a span that is empty or not finite.
std::vector<double> chartTicks(double low, double high, int maxCount);

}  // namespace drevon::app
