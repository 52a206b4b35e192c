#pragma once
// The colours of one emblem drawing, and the paints the artwork asks them for. In the white-glass tone details
// are cut out of a near-white body; in a flat tone of two colours they are painted in a light cut-out colour.

#include <QColor>

#include <variant>

namespace vyra {

// Either a colour, or a cut-out that removes a fraction (0 to 1) of what is already drawn under the shape.
class VyraFlatPaint {
public:
    struct Cutout {
        double fraction = 1;
        bool operator==(const Cutout&) const = default;
    };

    static VyraFlatPaint color(const QColor& color) { return VyraFlatPaint(color); }
    static VyraFlatPaint cutout(double fraction) { return VyraFlatPaint(Cutout{fraction}); }

    const QColor* asColor() const { return std::get_if<QColor>(&value_); }
    const Cutout* asCutout() const { return std::get_if<Cutout>(&value_); }

    bool operator==(const VyraFlatPaint&) const = default;

private:
    explicit VyraFlatPaint(std::variant<QColor, Cutout> value) : value_(value) {}
    std::variant<QColor, Cutout> value_;
};

struct VyraEmblemTone {
    QColor primaryColor;  // the body and main outlines
    QColor accentColor;   // highlights
    bool isWhiteGlass = false;

    // White at 0.98 with a white accent at 0.72, made once on first use and shared.
    static const VyraEmblemTone& whiteGlass();
    static VyraEmblemTone flatLight(const QColor& primary, const QColor& accent);

    VyraFlatPaint primary() const;
    VyraFlatPaint accent() const;
    VyraFlatPaint mid() const;
    VyraFlatPaint soft() const;
    VyraFlatPaint stroke() const;
    VyraFlatPaint onPrimaryAccent() const;
    // A flat tone paints the cut-out colour at `alpha`; white glass cuts min(max(alpha × 1.15, 0.55), 1).
    VyraFlatPaint cutout(double alpha) const;
    VyraFlatPaint primaryAlpha(double alpha) const;
    VyraFlatPaint accentAlpha(double alpha) const;
};

// The light colour that stands for a cut-out in a flat tone: (238, 241, 247).
QColor vyraFlatCutoutColor(double alpha);

}  // namespace vyra
