#pragma once
// Composite shapes that several emblems share, drawn in canvas units into the painter's current coordinates.

#include <QPainter>

#include "VyraKit/Design/Emblems/VyraEmblemTone.hpp"

namespace vyra::VyraFlatDraw {

// A screen on a small foot.
void displayFrame(QPainter& painter, const VyraEmblemTone& tone);
// A sheet of paper with its upper right corner folded.
void foldedSheet(QPainter& painter, const VyraEmblemTone& tone);
// A shield in two halves with a 2.6-unit gap on x = 50.
void splitShield(QPainter& painter, const VyraEmblemTone& tone);

}  // namespace vyra::VyraFlatDraw
