/*
 * Turns shapes and paints into QPainter calls for the emblem artwork. The static helpers build
 * paths in canvas units, and fill and stroke draw them with a colour or a cut-out. Pen, brush and
 * blend mode are set between a save and a restore, so elements depend on one another only through
 * the pixels already drawn.
 */
#include "VyraKit/Design/Emblems/VyraEmblemPainter.hpp"

#include <QPen>

#include <cmath>
#include <numbers>

namespace vyra {
namespace {

QColor paintColor(const VyraFlatPaint& paint) {
    if (const auto* color = paint.asColor()) return *color;
    // Destination-out looks at the source's alpha alone, so the black itself never shows. A
    // fraction of 0.86 leaves 14 % of what was there.
    return QColor::fromRgbF(0, 0, 0, static_cast<float>(paint.asCutout()->fraction));
}

void useBlendOf(QPainter& painter, const VyraFlatPaint& paint) {
    // A colour leaves the current mode alone. Code that calls the apply functions directly must
    // therefore save and restore around them, or colours drawn after a cut-out would erase too.
    if (paint.asCutout()) painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
}

}  // namespace

void applyFillPaint(QPainter& painter, const VyraFlatPaint& paint) {
    useBlendOf(painter, paint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paintColor(paint));
}

void applyStrokePaint(QPainter& painter, const VyraFlatPaint& paint, double width) {
    useBlendOf(painter, paint);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(paintColor(paint), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void VyraEmblemPainter::fill(const QPainterPath& path, const VyraFlatPaint& paint) {
    painter_.save();
    applyFillPaint(painter_, paint);
    // The fill rule belongs to the path, so it is set on a copy. Under Qt's default odd-even rule,
    // overlapping parts of one path would turn into holes.
    QPainterPath winding = path;
    winding.setFillRule(Qt::WindingFill);
    painter_.drawPath(winding);
    painter_.restore();
}

void VyraEmblemPainter::stroke(const QPainterPath& path, const VyraFlatPaint& paint, double width) {
    painter_.save();
    applyStrokePaint(painter_, paint, width);
    painter_.drawPath(path);
    painter_.restore();
}

QPainterPath VyraEmblemPainter::roundedRect(double x, double y, double width, double height, double radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, width, height), radius, radius);
    return path;
}

QPainterPath VyraEmblemPainter::rect(double x, double y, double width, double height) {
    QPainterPath path;
    path.addRect(QRectF(x, y, width, height));
    return path;
}

QPainterPath VyraEmblemPainter::ellipse(double x, double y, double width, double height) {
    QPainterPath path;
    path.addEllipse(QRectF(x, y, width, height));
    return path;
}

QPainterPath VyraEmblemPainter::circle(double centreX, double centreY, double radius) {
    return ellipse(centreX - radius, centreY - radius, 2 * radius, 2 * radius);
}

QPainterPath VyraEmblemPainter::polyline(std::initializer_list<QPointF> points, bool closed) {
    QPainterPath path;
    bool first = true;
    for (const auto& point : points) {
        // The first point only places the pen; an empty list gives an empty path.
        if (first) {
            path.moveTo(point);
            first = false;
        } else {
            path.lineTo(point);
        }
    }
    // When stroked, a closed outline gets a join at its start instead of two caps.
    if (closed) path.closeSubpath();
    return path;
}

QPainterPath VyraEmblemPainter::arc(double centreX, double centreY, double radius, double startDegrees,
                                    double endDegrees) {
    // Qt counts angles the other way round on a y-down canvas, so both angle and sweep change sign.
    double sweep = std::fmod(endDegrees - startDegrees, 360.0);
    // Brings the sweep into 0 to below 360: 150 to 30 gives −120 and becomes 240, while 225 to 315
    // stays 90. Equal angles, or a full turn, give no sweep.
    if (sweep < 0) sweep += 360;
    const double start = startDegrees * std::numbers::pi / 180;
    QPainterPath path;
    // arcTo draws a line from the current point to the arc's start, so the path is moved there
    // first; otherwise a line from the origin would appear.
    path.moveTo(centreX + radius * std::cos(start), centreY + radius * std::sin(start));
    path.arcTo(QRectF(centreX - radius, centreY - radius, 2 * radius, 2 * radius), -startDegrees, -sweep);
    return path;
}

}  // namespace vyra
