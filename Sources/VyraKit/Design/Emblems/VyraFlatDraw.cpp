#include "VyraKit/Design/Emblems/VyraFlatDraw.hpp"

#include <QPainterPath>

#include "VyraKit/Design/Emblems/VyraEmblemPainter.hpp"

namespace vyra::VyraFlatDraw {

void displayFrame(QPainter& painter, const VyraEmblemTone& tone) {
    VyraEmblemPainter e(painter, tone);
    const auto frame = VyraEmblemPainter::roundedRect(21, 25, 58, 39, 8.5);
    e.fill(frame, tone.soft());
    e.stroke(frame, tone.primary(), 3);
    e.fill(VyraEmblemPainter::roundedRect(38, 70, 24, 4.6, 2.3), tone.primaryAlpha(0.82));
}

void foldedSheet(QPainter& painter, const VyraEmblemTone& tone) {
    VyraEmblemPainter e(painter, tone);
    QPainterPath sheet;
    sheet.moveTo(33, 22);
    sheet.lineTo(56, 22);
    sheet.lineTo(73, 39);
    sheet.lineTo(73, 72);
    sheet.cubicTo(73, 75.3, 70.3, 78, 67, 78);
    sheet.lineTo(33, 78);
    sheet.cubicTo(29.7, 78, 27, 75.3, 27, 72);
    sheet.lineTo(27, 28);
    sheet.cubicTo(27, 24.7, 29.7, 22, 33, 22);
    sheet.closeSubpath();
    e.fill(sheet, tone.primary());

    QPainterPath fold;
    fold.moveTo(56, 22);
    fold.lineTo(56, 34);
    fold.cubicTo(56, 36.8, 58.2, 39, 61, 39);
    fold.lineTo(73, 39);
    fold.closeSubpath();
    e.fill(fold, tone.isWhiteGlass ? VyraFlatPaint::cutout(0.55) : tone.accent());
}

void splitShield(QPainter& painter, const VyraEmblemTone& tone) {
    VyraEmblemPainter e(painter, tone);
    QPainterPath left;
    left.moveTo(48.7, 23);
    left.lineTo(27, 31.4);
    left.cubicTo(27, 49.4, 33.8, 65.4, 48.7, 76);
    left.closeSubpath();
    e.fill(left, tone.primary());

    QPainterPath right;
    right.moveTo(51.3, 23);
    right.lineTo(73, 31.4);
    right.cubicTo(73, 49.4, 66.2, 65.4, 51.3, 76);
    right.closeSubpath();
    e.fill(right, tone.mid());
}

}  // namespace vyra::VyraFlatDraw
