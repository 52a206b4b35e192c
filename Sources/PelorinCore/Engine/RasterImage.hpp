#pragma once
// Still images decoded from bytes, resized and written as PNG, for previews of found files. Only the
// formats a small decoder reads well (JPEG, PNG, GIF, BMP, PSD, TGA, PNM) are understood.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pelorin {

struct RGBAPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;  // rows top to bottom, 4 bytes a pixel, alpha not premultiplied
};

namespace RasterImage {

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The size from the image's header, without decoding it.
std::optional<PixelSize> pixelSize(std::span<const std::uint8_t> data);

// Absent when the bytes are not an image that can be decoded, or one too large to decode safely.
std::optional<RGBAPixels> decode(std::span<const std::uint8_t> data);

// Scaled down so that neither side exceeds `maxSide` (at least 1 pixel a side); never enlarged.
RGBAPixels scaledToFit(const RGBAPixels& image, int maxSide);

// Turned upright as an EXIF orientation value (1…8) asks; other values leave the image as it is.
RGBAPixels oriented(const RGBAPixels& image, int exifOrientation);

std::optional<std::vector<std::uint8_t>> encodePNG(const RGBAPixels& image);

}  // namespace RasterImage
}  // namespace pelorin
