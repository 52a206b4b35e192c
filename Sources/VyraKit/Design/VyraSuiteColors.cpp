/*
 * Builds the tints from fixed 8-bit channels; violet, cyan and mint equal the deepViolet, deepCyan
 * and deepEmerald accents.
 */
#include "VyraKit/Design/VyraSuiteColors.hpp"

namespace vyra::VyraSuiteColors {

VyraColor expansionViolet() { return VyraColor::rgb8(169, 139, 255); }
VyraColor swapCyan() { return VyraColor::rgb8(56, 232, 255); }
VyraColor diskMint() { return VyraColor::rgb8(71, 230, 193); }
VyraColor targetRed() { return VyraColor::rgb8(255, 107, 129); }

}  // namespace vyra::VyraSuiteColors
