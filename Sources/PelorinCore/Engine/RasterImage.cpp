/*
 * Decodes image bytes with the stb libraries into tightly packed RGBA rows, and scales, turns or
 * encodes such rows as PNG. decode relies on pixelSize to read the header first, so that an
 * oversized image is refused before its pixels are allocated. The functions share no state and
 * return new images, so they can be chained in whatever order the caller needs.
 */
#include "PelorinCore/Engine/RasterImage.hpp"

#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace pelorin::RasterImage {
namespace {

// A carved header may claim any size; past this many pixels a preview is not worth the memory.
constexpr std::int64_t kMaxDecodedPixels = 256LL * 1024 * 1024;
// Decoding asks stb for this many channels whatever the file holds, so the offsets, strides and
// copies below can all assume 4 bytes a pixel.
constexpr int kChannels = 4;

// stb takes the length as an int, so longer data must be refused before the cast, which would
// otherwise change the value.
bool fitsInInt(std::span<const std::uint8_t> data) { return !data.empty() && data.size() <= INT_MAX; }

// Widens before multiplying, so large images do not overflow int. With x = 0 and y = height it
// gives the byte size of the whole image: 3 by 2 pixels make (2 * 3 + 0) * 4 = 24.
std::size_t pixelOffset(int x, int y, int width) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * kChannels;
}

}  // namespace

std::optional<PixelSize> pixelSize(std::span<const std::uint8_t> data) {
    if (!fitsInInt(data)) return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(data.data(), static_cast<int>(data.size()), &width, &height, &channels) == 0) {
        return std::nullopt;
    }
    if (width < 1 || height < 1) return std::nullopt;
    return PixelSize{width, height};
}

std::optional<RGBAPixels> decode(std::span<const std::uint8_t> data) {
    const auto size = pixelSize(data);
    // The product is taken in 64 bits. An image of 16384 by 16384 is exactly at the limit and
    // passes; one more column is refused.
    if (!size || static_cast<std::int64_t>(size->width) * size->height > kMaxDecodedPixels) return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    // stb allocates the pixels, so its own free function must release them, also when the copy
    // into the vector throws.
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &width, &height, &channels, kChannels),
        &stbi_image_free);
    if (!pixels || width < 1 || height < 1) return std::nullopt;
    RGBAPixels image{width, height, {}};
    image.bytes.assign(pixels.get(), pixels.get() + pixelOffset(0, height, width));
    return image;
}

// Both sides share one scale: 4000 by 3000 with `maxSide` 512 gives 0.128 and so 512 by 384. The
// clamp matters for thin images: 10000 by 3 at 256 would round the height to 0, and it becomes 1.
RGBAPixels scaledToFit(const RGBAPixels& image, int maxSide) {
    const int longest = std::max(image.width, image.height);
    if (maxSide < 1 || longest <= maxSide) return image;
    const double scale = static_cast<double>(maxSide) / longest;
    const int width = std::clamp(static_cast<int>(std::lround(image.width * scale)), 1, maxSide);
    const int height = std::clamp(static_cast<int>(std::lround(image.height * scale)), 1, maxSide);
    RGBAPixels scaled{width, height, std::vector<std::uint8_t>(pixelOffset(0, height, width))};
    // A stride of 0 means packed rows. Channel 3 is named as alpha, and flags of 0 say it is not
    // premultiplied, so stb weights colours by alpha and hidden colours do not bleed into visible
    // edges.
    stbir_resize_uint8_srgb(image.bytes.data(), image.width, image.height, 0, scaled.bytes.data(), width, height, 0,
                            kChannels, 3, 0);
    return scaled;
}

// Walks the output and looks up the source pixel for each position, so every output pixel is
// written once. Values 5 to 8 swap the sides. With 6, a 3 by 2 image becomes 2 by 3 and its top
// left pixel comes from (0, 1), the old bottom left: a quarter turn clockwise. `image.bytes` must
// hold width * height * 4 bytes.
RGBAPixels oriented(const RGBAPixels& image, int exifOrientation) {
    if (exifOrientation < 2 || exifOrientation > 8) return image;
    const int w = image.width;
    const int h = image.height;
    const bool swapsSides = exifOrientation >= 5;
    RGBAPixels out{swapsSides ? h : w, swapsSides ? w : h, std::vector<std::uint8_t>(image.bytes.size())};
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sx = x;
            int sy = y;
            switch (exifOrientation) {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y; sy = x; break;
                case 6: sx = y; sy = h - 1 - x; break;
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;
                default: sx = w - 1 - y; sy = x; break;  // 8
            }
            std::copy_n(image.bytes.begin() + static_cast<std::ptrdiff_t>(pixelOffset(sx, sy, w)), kChannels,
                        out.bytes.begin() + static_cast<std::ptrdiff_t>(pixelOffset(x, y, out.width)));
        }
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> encodePNG(const RGBAPixels& image) {
    // stb trusts the dimensions it is given, so a buffer of another size is refused here before it
    // could be read past its end.
    if (image.width < 1 || image.height < 1 || image.bytes.size() != pixelOffset(0, image.height, image.width)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> png;
    // A lambda without captures, since stb wants a plain function pointer; the vector travels
    // through `context`. Appending works however many pieces the encoder delivers.
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (stbi_write_png_to_func(append, &png, image.width, image.height, kChannels, image.bytes.data(),
                               image.width * kChannels) == 0 ||
        png.empty()) {
        return std::nullopt;
    }
    return png;
}

}  // namespace pelorin::RasterImage
