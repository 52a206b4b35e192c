#pragma once
// The colours of the suite widgets besides the glass tokens, each opaque sRGB: the memory sibling's violet (also
// the tint of its actions), the cyan of swap and the telemetry sibling, the mint of a mounted virtual disk and the
// soft red of the process sibling's targeting actions.

#include "VyraKit/Design/VyraColor.hpp"

namespace vyra::VyraSuiteColors {

VyraColor expansionViolet();
VyraColor swapCyan();
VyraColor diskMint();
VyraColor targetRed();

}  // namespace vyra::VyraSuiteColors
