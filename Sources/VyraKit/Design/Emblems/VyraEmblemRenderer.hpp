#pragma once
// Emblems as images, always in the white-glass tone: cached images at a point size and scale, and PNG data at a
// pixel size. 60 canvas units span 88 % of the image's side, centred on canvas point (50, 50).

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VyraKit/Design/Emblems/VyraEmblemTone.hpp"
#include "VyraKit/Design/VyraAppIdentity.hpp"

namespace vyra {

// A rendered emblem. Template and plain images have the same pixels; a template is meant to be drawn by its
// alpha alone, in the tint of its surroundings.
struct VyraEmblemImage {
    QImage bitmap;  // n × n pixels with a device pixel ratio that makes it pointSize × pointSize points
    double pointSize = 0;
    bool isTemplate = false;
};

namespace VyraEmblemRenderer {

// Asks the productivity, media and system-and-network artwork in turn; whether one of them drew.
bool drawFlatEmblem(VyraAppIdentity app, QPainter& painter, const VyraEmblemTone& tone);

// The point size used: at least 10 (a size that is not a number counts as 10), and at most 1024 so that no
// request allocates without bound.
double effectivePointSize(double pointSize);
// The bitmap side for a request: point size × scale (scale 1 to 3; not a number counts as 3), rounded half away
// from zero, at least 16.
int pixelSize(double pointSize, double scale);
// "<raw value>_<pixels>_<tpl|glass>".
std::string cacheKey(VyraAppIdentity app, int pixelSize, bool asTemplate);

// The cached image for the request; equal requests get the same object while it stays cached (256 entries,
// least recently used dropped first).
std::shared_ptr<const VyraEmblemImage> image(VyraAppIdentity app, double pointSize, double scale, bool asTemplate);

// A fresh n × n PNG with a transparent background; absent for n below 1 or when the bitmap cannot be made or
// encoded.
std::optional<std::vector<std::uint8_t>> pngData(VyraAppIdentity app, int pixelSize);

// The emblem drawn into a transparent n × n bitmap (null when it cannot be allocated).
QImage renderBitmap(VyraAppIdentity app, int pixelSize);

}  // namespace VyraEmblemRenderer

}  // namespace vyra
