/*
 * Turns a picture into a plane of brightness values and rescales such planes. Scaling is done in
 * two passes over the same line routine, first along the rows and then down the columns, which
 * differ only in the stride.
 */
#include "VyraKit/Vision/GreyPlane.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vyra {
namespace {

// Scales `count` samples at `stride` apart in `in` to `outCount` samples in `out` (same stride) by area averaging.
void resampleLine(const double* in, int count, double* out, int outCount, std::size_t stride) {
    // Going from 3 samples to 2 gives a scale of 1.5: the first output takes all of sample 0 and
    // half of sample 1, divided by 1.5.
    const double scale = static_cast<double>(count) / outCount;
    for (int i = 0; i < outCount; ++i) {
        const double begin = i * scale;
        const double end = begin + scale;
        double sum = 0;
        // The test against count guards the read when rounding pushes end past the last sample.
        for (int j = static_cast<int>(begin); j < count && j < end; ++j) {
            const double overlap = std::min<double>(end, j + 1) - std::max<double>(begin, j);
            sum += overlap * in[j * stride];
        }
        out[i * stride] = sum / scale;
    }
}

}  // namespace

double GreyPlane::mean() const {
    if (values.empty()) return 0;
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

GreyPlane greyPlane(const VyraImage& image) {
    GreyPlane plane{image.width(), image.height(), {}};
    const auto& rgba = image.rgba();
    plane.values.resize(rgba.size() / 4);
    for (std::size_t i = 0; i < plane.values.size(); ++i) {
        // The weights add up to 1, so equal channels keep their value.
        plane.values[i] = 0.299 * rgba[4 * i] + 0.587 * rgba[4 * i + 1] + 0.114 * rgba[4 * i + 2];
    }
    return plane;
}

GreyPlane resampled(const GreyPlane& plane, int width, int height) {
    // Already has the new width but still the old height.
    GreyPlane rows{width, plane.height, std::vector<double>(static_cast<std::size_t>(width) * plane.height)};
    for (int y = 0; y < plane.height; ++y) {
        resampleLine(&plane.values[static_cast<std::size_t>(y) * plane.width], plane.width, &rows.at(0, y), width, 1);
    }
    GreyPlane out{width, height, std::vector<double>(static_cast<std::size_t>(width) * height)};
    for (int x = 0; x < width; ++x) {
        // A stride of one row's width walks down column x.
        resampleLine(&rows.values[x], plane.height, &out.values[x], height, static_cast<std::size_t>(width));
    }
    return out;
}

}  // namespace vyra
