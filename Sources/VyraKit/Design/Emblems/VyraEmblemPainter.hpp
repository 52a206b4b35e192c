#pragma once
// How every element of every emblem is drawn: in its own saved painter state, with one paint of the tone,
// filled with the non-zero rule or stroked with round caps and joins, so nothing of one element reaches the
// next. Coordinates are canvas units (100 × 100, y downward).

#include <QPainter>
#include <QPainterPath>
#include <QPointF>

#include <initializer_list>

#include "VyraKit/Design/Emblems/VyraEmblemTone.hpp"

namespace vyra {

// A paint applied to the fill or the stroke: a colour as it is, a cut-out as destination-out in black at its
// fraction.
void applyFillPaint(QPainter& painter, const VyraFlatPaint& paint);
void applyStrokePaint(QPainter& painter, const VyraFlatPaint& paint, double width);

class VyraEmblemPainter {
public:
    VyraEmblemPainter(QPainter& painter, const VyraEmblemTone& tone) : painter_(painter), tone_(tone) {}

    const VyraEmblemTone& tone() const { return tone_; }
    QPainter& painter() { return painter_; }

    void fill(const QPainterPath& path, const VyraFlatPaint& paint);
    void stroke(const QPainterPath& path, const VyraFlatPaint& paint, double width);

    // The shapes of the vocabulary.
    static QPainterPath roundedRect(double x, double y, double width, double height, double radius);
    static QPainterPath rect(double x, double y, double width, double height);
    static QPainterPath ellipse(double x, double y, double width, double height);
    static QPainterPath circle(double centreX, double centreY, double radius);
    // Straight segments through the points; closed when asked.
    static QPainterPath polyline(std::initializer_list<QPointF> points, bool closed = false);
    // From `startDegrees` to `endDegrees` in the direction of increasing angle, angles measured from +x towards +y.
    static QPainterPath arc(double centreX, double centreY, double radius, double startDegrees, double endDegrees);

private:
    QPainter& painter_;
    const VyraEmblemTone& tone_;
};

}  // namespace vyra
