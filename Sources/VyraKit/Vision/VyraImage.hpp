#pragma once
// A picture handed to text recognition and image comparison: 8-bit red, green, blue and alpha per pixel, rows from
// the top down, no padding between rows.

#include <cstdint>
#include <vector>

namespace vyra {

class VyraImage {
public:
    VyraImage() = default;
    // Throws std::invalid_argument unless both sides are at least 0 and `rgba` holds width × height × 4 bytes.
    VyraImage(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> rgba);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace vyra
