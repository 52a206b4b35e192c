#pragma once
// The brightness of a picture as one plane of doubles, the form the comparisons work on.

#include <cstddef>
#include <vector>

#include "VyraKit/Vision/VyraImage.hpp"

namespace vyra {

struct GreyPlane {
    int width = 0;
    int height = 0;
    std::vector<double> values;  // row by row, top down

    double& at(int x, int y) { return values[static_cast<std::size_t>(y) * width + x]; }
    double at(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
    double mean() const;
};

// Luma of each pixel (0 to 255); alpha is not looked at.
GreyPlane greyPlane(const VyraImage& image);

// The plane scaled to width × height, each new pixel the area-weighted mean of the old pixels it covers, so a
// shrunk picture keeps its overall brightness.
GreyPlane resampled(const GreyPlane& plane, int width, int height);

}  // namespace vyra
