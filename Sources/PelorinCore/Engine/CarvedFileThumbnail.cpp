/*
 * Turns a file's bytes into a small PNG, by one of two paths that the extension picks. A PDF page
 * is measured first and drawn straight at the preview's size, while an image is decoded whole,
 * scaled down and then turned. Each step that can fail ends its path with no preview, and neither
 * path falls back on the other.
 */
#include <algorithm>
#include <climits>
#include <cmath>

#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/CarvedFileMetadataInspector.hpp"
#include "PelorinCore/Engine/ExifTags.hpp"
#include "PelorinCore/Engine/PDFDocument.hpp"
#include "PelorinCore/Engine/RasterImage.hpp"

namespace pelorin::CarvedFileMetadataInspector {
namespace {

constexpr double kMaxPageScale = 2.0;
constexpr int kMinPageSide = 16;
// A page box read from damaged data can be absurdly large; no preview needs more than this a side.
constexpr double kMaxPageSide = 32'768;

std::optional<int> pageSide(double points, double scale) {
    const double pixels = std::round(points * scale);
    // The range is checked before the cast, since converting a double that does not fit an int is
    // undefined.
    if (!std::isfinite(pixels) || pixels > kMaxPageSide) return std::nullopt;
    // Keeps the short side of a long, narrow page visible: 2000 by 10 points at a scale of 0.1
    // would be one pixel high, and becomes 16.
    return std::max(static_cast<int>(pixels), kMinPageSide);
}

std::optional<std::vector<std::uint8_t>> renderFirstPage(std::span<const std::uint8_t> data,
                                                         std::int64_t maxPixelDimension) {
    const auto document = PDFDocument::open(data);
    if (!document) return std::nullopt;
    const auto box = document->mediaBox(0);
    // Written as negated comparisons so that a NaN side is turned away too.
    if (!box || !(box->width > 1) || !(box->height > 1)) return std::nullopt;
    // The longer side sets the scale: 612 by 792 points for 256 pixels gives 198 by 256. Small
    // pages grow to twice their size at most, so 100 by 50 for 512 gives 200 by 100.
    const double scale =
        std::min(static_cast<double>(maxPixelDimension) / std::max(box->width, box->height), kMaxPageScale);
    const auto width = pageSide(box->width, scale);
    const auto height = pageSide(box->height, scale);
    if (!width || !height) return std::nullopt;
    const auto page = document->render(0, *width, *height);
    return page ? RasterImage::encodePNG(*page) : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> renderImage(std::span<const std::uint8_t> data,
                                                     std::int64_t maxPixelDimension) {
    if (maxPixelDimension < 1) return std::nullopt;
    const auto image = RasterImage::decode(data);
    if (!image) return std::nullopt;
    // Clamped before narrowing, as a larger 64-bit value would not survive the cast.
    const int maxSide = static_cast<int>(std::min<std::int64_t>(maxPixelDimension, INT_MAX));
    // The orientation comes from the original bytes, and turning after scaling moves fewer pixels.
    // One bound holds for both sides, so a quarter turn that swaps them still fits.
    const auto thumbnail =
        RasterImage::oriented(RasterImage::scaledToFit(*image, maxSide), ExifTags::read(data).orientation);
    return RasterImage::encodePNG(thumbnail);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> renderThumbnailPNGData(std::span<const std::uint8_t> from,
                                                                std::string_view fileExtension,
                                                                std::int64_t maxPixelDimension) {
    if (host::lowercased(fileExtension) == "pdf") return renderFirstPage(from, maxPixelDimension);
    return renderImage(from, maxPixelDimension);
}

}  // namespace pelorin::CarvedFileMetadataInspector
