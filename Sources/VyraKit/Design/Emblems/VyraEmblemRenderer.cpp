/*
 * Turns an app identity into a bitmap, a cached image or PNG bytes. A request's point size and
 * scale are first limited and become a pixel count, which goes into the cache key. On a miss the
 * emblem is drawn through the artwork families onto a transparent bitmap, then stored. PNG export
 * uses the same drawing step but bypasses the cache.
 */
#include "VyraKit/Design/Emblems/VyraEmblemRenderer.hpp"

#include <QBuffer>

#include <algorithm>
#include <cmath>

#include "VyraKit/Design/Emblems/VyraEmblemArtwork.hpp"
#include "VyraKit/Design/Emblems/VyraEmblemImageCache.hpp"

namespace vyra::VyraEmblemRenderer {
namespace {

constexpr double minPointSize = 10;
constexpr double maxPointSize = 1024;
constexpr int minPixelSize = 16;
constexpr double canvasSpan = 60;
constexpr double imageShareOfSpan = 0.88;

VyraEmblemImageCache& cache() {
    // The cache is built on first use, and C++ makes that initialisation safe when several threads
    // arrive together.
    static VyraEmblemImageCache shared(256);
    return shared;
}

}  // namespace

bool drawFlatEmblem(VyraAppIdentity app, QPainter& painter, const VyraEmblemTone& tone) {
    if (VyraEmblemArtworkProductivity::draw(app, painter, tone)) return true;
    if (VyraEmblemArtworkMedia::draw(app, painter, tone)) return true;
    return VyraEmblemArtworkSystemNet::draw(app, painter, tone);
}

double effectivePointSize(double pointSize) {
    // Clamp would pass a NaN through, since comparisons with it are false. Infinities need no such
    // case and end at the limits.
    if (std::isnan(pointSize)) return minPointSize;
    return std::clamp(pointSize, minPointSize, maxPointSize);
}

int pixelSize(double pointSize, double scale) {
    const double s = std::isnan(scale) || scale >= 3 ? 3 : std::max(scale, 1.0);
    // The size is limited before the cast, so the product is at most 1024 × 3 = 3072 and fits an
    // int.
    const auto pixels = static_cast<int>(std::round(effectivePointSize(pointSize) * s));
    return std::max(pixels, minPixelSize);
}

// The template flag is part of the key because the stored image carries it, even though the pixels
// are the same.
std::string cacheKey(VyraAppIdentity app, int pixelSize, bool asTemplate) {
    return std::string(rawValue(app)) + "_" + std::to_string(pixelSize) + "_" + (asTemplate ? "tpl" : "glass");
}

QImage renderBitmap(VyraAppIdentity app, int pixelSize) {
    // A null image is the failure signal that `pngData` tests for.
    if (pixelSize < 1) return {};
    QImage bitmap(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return bitmap;
    // A bitmap of its own keeps the white-glass cut-outs inside the emblem: they remove only what it drew.
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // At 300 pixels k is 300 × 0.88 / 60 = 4.4, so the bitmap shows about 68 canvas units, from
    // roughly 16 to 84. Artwork outside that range is cropped.
    const double k = pixelSize * imageShareOfSpan / canvasSpan;
    // The calls apply to a point in reverse order: canvas (50, 50) moves to the origin, is scaled,
    // then lands in the bitmap's middle.
    painter.translate(pixelSize * 0.5, pixelSize * 0.5);
    painter.scale(k, k);
    painter.translate(-50, -50);
    drawFlatEmblem(app, painter, VyraEmblemTone::whiteGlass());
    painter.end();
    return bitmap;
}

std::shared_ptr<const VyraEmblemImage> image(VyraAppIdentity app, double pointSize, double scale, bool asTemplate) {
    const int n = pixelSize(pointSize, scale);
    const auto key = cacheKey(app, n, asTemplate);
    if (auto cached = cache().find(key)) return cached;

    const double points = effectivePointSize(pointSize);
    auto made = std::make_shared<VyraEmblemImage>();
    made->bitmap = renderBitmap(app, n);
    // The ratio comes from the final pixel count, not the requested scale: 10 points at scale 1 is
    // raised to 16 pixels, giving 1.6.
    made->bitmap.setDevicePixelRatio(n / points);
    made->pointSize = points;
    made->isTemplate = asTemplate;
    cache().store(key, made);
    return made;
}

std::optional<std::vector<std::uint8_t>> pngData(VyraAppIdentity app, int pixelSize) {
    const auto bitmap = renderBitmap(app, pixelSize);
    if (bitmap.isNull()) return std::nullopt;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    // An encoder that reports success but writes nothing also counts as a failure.
    if (!bitmap.save(&buffer, "PNG") || encoded.isEmpty()) return std::nullopt;
    return std::vector<std::uint8_t>(encoded.begin(), encoded.end());
}

}  // namespace vyra::VyraEmblemRenderer
