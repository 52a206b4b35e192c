/*
 * Decides which paint each role in an emblem gets. Artwork asks for roles such as body, detail or
 * highlight, and the tone answers with a colour or, in white glass, a cut-out for details. The
 * same drawing code thus serves both looks.
 */
#include "VyraKit/Design/Emblems/VyraEmblemTone.hpp"

#include <algorithm>

namespace vyra {
namespace {

// The colour with its alpha replaced, not multiplied.
QColor withAlpha(QColor color, double alpha) {
    // The clamp keeps the value in the range that setAlphaF accepts.
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

}  // namespace

QColor vyraFlatCutoutColor(double alpha) { return withAlpha(QColor::fromRgbF(238 / 255.f, 241 / 255.f, 247 / 255.f), alpha); }

const VyraEmblemTone& VyraEmblemTone::whiteGlass() {
    // A single static object, so references to it stay valid after the call.
    static const VyraEmblemTone tone{QColor::fromRgbF(1, 1, 1, 0.98f), QColor::fromRgbF(1, 1, 1, 0.72f), true};
    return tone;
}

VyraEmblemTone VyraEmblemTone::flatLight(const QColor& primary, const QColor& accent) {
    return {primary, accent, false};
}

VyraFlatPaint VyraEmblemTone::primary() const { return VyraFlatPaint::color(primaryColor); }

VyraFlatPaint VyraEmblemTone::accent() const { return VyraFlatPaint::color(accentColor); }

// The alpha replaces the primary's own, so in white glass this is 0.46, not 0.98 × 0.46.
VyraFlatPaint VyraEmblemTone::mid() const { return primaryAlpha(0.46); }

VyraFlatPaint VyraEmblemTone::soft() const { return primaryAlpha(isWhiteGlass ? 0.16 : 0.11); }

VyraFlatPaint VyraEmblemTone::stroke() const { return primaryAlpha(isWhiteGlass ? 0.42 : 0.28); }

VyraFlatPaint VyraEmblemTone::onPrimaryAccent() const {
    // A white accent would hardly show on the white body, so white glass cuts instead.
    return isWhiteGlass ? VyraFlatPaint::cutout(0.86) : accent();
}

VyraFlatPaint VyraEmblemTone::cutout(double alpha) const {
    // An alpha of 0.42 gives 0.483 and is raised to 0.55; 0.9 gives 1.035 and is capped at 1.
    if (isWhiteGlass) return VyraFlatPaint::cutout(std::min(std::max(alpha * 1.15, 0.55), 1.0));
    return VyraFlatPaint::color(vyraFlatCutoutColor(alpha));
}

VyraFlatPaint VyraEmblemTone::primaryAlpha(double alpha) const {
    return VyraFlatPaint::color(withAlpha(primaryColor, alpha));
}

VyraFlatPaint VyraEmblemTone::accentAlpha(double alpha) const {
    return VyraFlatPaint::color(withAlpha(accentColor, alpha));
}

}  // namespace vyra
