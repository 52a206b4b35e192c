#pragma once
// The emblem artwork of every suite application, in three groups by family. Each group's `draw` draws the
// emblem of an identity of its own range on the 100 × 100 canvas and returns true, or draws nothing and returns
// false. Drawing leaves the painter's state as it found it.

#include <QPainter>

#include "VyraKit/Design/Emblems/VyraEmblemTone.hpp"
#include "VyraKit/Design/VyraAppIdentity.hpp"

namespace vyra {

// Positions 0 to 26.
namespace VyraEmblemArtworkProductivity {
bool draw(VyraAppIdentity app, QPainter& painter, const VyraEmblemTone& tone);
}

// Positions 27 to 42.
namespace VyraEmblemArtworkMedia {
bool draw(VyraAppIdentity app, QPainter& painter, const VyraEmblemTone& tone);
}

// Positions 43 to 74, the program's own emblem among them.
namespace VyraEmblemArtworkSystemNet {
bool draw(VyraAppIdentity app, QPainter& painter, const VyraEmblemTone& tone);
}

}  // namespace vyra
