#pragma once
// The kit's look for a menu bar that a window carries (where the desktop shows no global one): clear over the
// window's ground, white titles, and menus on the palette's darkest ground colour with glass borders and the
// accent behind the item under the pointer. The bar's menus and their submenus take the look with it.

#include "VyraKit/Design/VyraProductPalette.hpp"

class QMenuBar;

namespace vyra {

void vyraStyleMenuBar(QMenuBar& bar, VyraProductPalette palette);

}  // namespace vyra
