/*
 * Maps chart values linearly onto pixels and picks round tick values for an axis. A plot pairs two
 * scales over one rectangle, and a point goes through each of them separately. Ticks are computed
 * in value units, so a chart still has to pass them through a scale to place them.
 */
#include "DrevonApp/Views/ChartScale.hpp"

#include <algorithm>
#include <cmath>

namespace drevon::app {

// Written as !(high > low) so that equal and reversed bounds both count as degenerate. The flag is
// settled once here, and pixel relies on it before dividing by the span.
ChartScale::ChartScale(double valueLow, double valueHigh, double pixelLow, double pixelHigh)
    : valueLow_(valueLow),
      valueHigh_(valueHigh),
      pixelLow_(pixelLow),
      pixelHigh_(pixelHigh),
      degenerate_(!std::isfinite(valueLow) || !std::isfinite(valueHigh) || !(valueHigh > valueLow)) {}

double ChartScale::pixel(double value) const {
    if (degenerate_) return (pixelLow_ + pixelHigh_) / 2;
    if (!std::isfinite(value)) return pixelLow_;
    // With a span of 0 to 200 on pixels 10 to 110, the value 50 has share 0.25 and lands on 35;
    // 300 is clamped to share 1 and lands on 110.
    const double share = std::clamp((value - valueLow_) / (valueHigh_ - valueLow_), 0.0, 1.0);
    return pixelLow_ + share * (pixelHigh_ - pixelLow_);
}

// The y scale gets the bottom edge as its low pixel, because widget coordinates grow downwards;
// swapping the two would turn the chart upside down.
ChartPlot::ChartPlot(const QRectF& area, double xLow, double xHigh, double yLow, double yHigh)
    : area(area), x(xLow, xHigh, area.left(), area.right()), y(yLow, yHigh, area.bottom(), area.top()) {}

QPointF ChartPlot::point(double xValue, double yValue) const { return {x.pixel(xValue), y.pixel(yValue)}; }

std::vector<double> chartTicks(double low, double high, int maxCount) {
    if (!std::isfinite(low) || !std::isfinite(high) || !(high > low) || maxCount < 1) return {};
    // A hair under the exact step, so that rounding in the span never doubles it.
    const double rough = (high - low) / std::max(maxCount - 1, 1) * (1 - 1e-9);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Stands when even five times the power is too small. For 0 to 80 with two ticks, rough is
    // just under 80 and power is 10, so 10, 20 and 50 all fail and the step becomes 100.
    double step = 10 * power;
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough) {
            step = factor * power;
            break;
        }
    }
    std::vector<double> ticks;
    // Each tick is a whole index times the step, so rounding errors do not add up from tick to
    // tick. The small tolerance keeps ticks at the ends: three steps of 0.1 come to slightly more
    // than 0.3 and would otherwise miss a high of 0.3.
    for (double index = std::ceil(low / step - 1e-9); index * step <= high + step * 1e-9; ++index) {
        // Matters for a count of 1: 0 to 100 gives a step of 100, which would fit both 0 and 100,
        // and only 0 is kept.
        if (static_cast<int>(ticks.size()) == maxCount) break;
        // Rounding a small negative quotient up gives minus zero, which could be printed as "-0";
        // this makes it plain zero.
        ticks.push_back(index * step == 0 ? 0.0 : index * step);
    }
    return ticks;
}

}  // namespace drevon::app
