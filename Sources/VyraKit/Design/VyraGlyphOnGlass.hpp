#pragma once
// Icons of Qt's own widgets over the suite's dark glass. An icon theme made for light grounds draws its small glyphs
// in one dark colour, which vanishes on the glass: such a glyph is drawn in the glass text colour instead (muted
// while disabled); a coloured picture is drawn as it is.

#include <QIcon>

namespace vyra {

QIcon vyraGlyphOnGlass(const QIcon& icon);

}  // namespace vyra
