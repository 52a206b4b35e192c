/*
 * Maps each grade, severity and tier to a fixed colour through overloads of one function, chosen
 * by the type of the argument. Some colours are shared, so that emerald marks the best grade, the
 * ok severity and the fastest scan alike, and changing a shared constant changes several scales at
 * once.
 */
#include "DrevonApp/Views/SmartVisualStyle.hpp"

namespace drevon::app::SmartVisualStyle {

namespace {

constexpr vyra::VyraColor rgb(double red, double green, double blue) { return {red, green, blue, 1}; }

constexpr auto emerald = rgb(0.10, 0.85, 0.58);
constexpr auto amber = rgb(0.98, 0.73, 0.20);
constexpr auto alertRed = rgb(0.96, 0.26, 0.29);

}  // namespace

// The colour is a local static, so the returned reference stays valid after the call and can be
// used during the start-up of other code.
const vyra::VyraColor& accent() {
    static const vyra::VyraColor color = rgb(0.28, 0.90, 0.76);
    return color;
}

const vyra::VyraColor& secondaryAccent() {
    static const vyra::VyraColor color = rgb(0.22, 0.74, 0.97);
    return color;
}

vyra::VyraColor color(DriveHealthGrade grade) {
    switch (grade) {
        case DriveHealthGrade::excellent: return emerald;
        case DriveHealthGrade::good: return accent();
        case DriveHealthGrade::warning: return amber;
        case DriveHealthGrade::critical: return rgb(0.98, 0.45, 0.16);
        case DriveHealthGrade::failing: return alertRed;
        // Leaves the switch for the return below, which also catches a value outside the
        // enumeration. With no default case, a compiler can warn when a new grade is not handled.
        case DriveHealthGrade::unknown: break;
    }
    return rgb(0.56, 0.68, 0.70);
}

vyra::VyraColor color(SmartAttributeSeverity severity) {
    switch (severity) {
        case SmartAttributeSeverity::ok: return emerald;
        case SmartAttributeSeverity::advisory: return secondaryAccent();
        case SmartAttributeSeverity::warning: return amber;
        // The fallback is the most severe colour, so an unexpected value shows as red and not as
        // harmless.
        case SmartAttributeSeverity::critical: break;
    }
    return alertRed;
}

// The tested tiers have their own shades instead of the shared constants, running from green
// through yellow and orange to red as latency grows.
vyra::VyraColor color(SurfaceLatencyTier tier) {
    switch (tier) {
        case SurfaceLatencyTier::untested: return vyra::VyraColor::white(0.08);
        case SurfaceLatencyTier::excellent: return rgb(0.08, 0.78, 0.52);
        case SurfaceLatencyTier::good: return rgb(0.29, 0.87, 0.50);
        case SurfaceLatencyTier::slow: return rgb(0.98, 0.80, 0.18);
        case SurfaceLatencyTier::verySlow: return rgb(0.98, 0.56, 0.18);
        case SurfaceLatencyTier::criticalDelay: return rgb(0.96, 0.38, 0.18);
        case SurfaceLatencyTier::badBlock: break;
    }
    return rgb(0.94, 0.20, 0.24);
}

vyra::VyraColor color(ScanSpeedTier tier) {
    switch (tier) {
        case ScanSpeedTier::veryFast: return emerald;
        case ScanSpeedTier::fast: return accent();
        case ScanSpeedTier::medium: return secondaryAccent();
        case ScanSpeedTier::slow: return rgb(0.98, 0.62, 0.20);
        case ScanSpeedTier::ultraSlow: break;
    }
    return rgb(0.96, 0.34, 0.30);
}

}  // namespace drevon::app::SmartVisualStyle
