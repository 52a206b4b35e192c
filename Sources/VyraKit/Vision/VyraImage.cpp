/*
 * Checks on construction that the pixel buffer matches the picture's sides, so later code can
 * index it by them.
 */
#include "VyraKit/Vision/VyraImage.hpp"

#include <stdexcept>
#include <string>

namespace vyra {

VyraImage::VyraImage(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
    // Negative sides are ruled out before the casts would wrap them. Even the largest two sides
    // times 4 fit in 64 bits.
    if (width < 0 || height < 0 ||
        rgba_.size() != static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4) {
        throw std::invalid_argument("an image of " + std::to_string(width) + " × " + std::to_string(height) +
                                    " pixels needs 4 bytes per pixel, not " + std::to_string(rgba_.size()) +
                                    " bytes");
    }
}

}  // namespace vyra
