#pragma once
// The glass vocabulary: white at fixed opacities for surfaces, borders and text, and three state colours.
// Each token is made once, on first use (safely from any thread), and shared for the rest of the run.

#include "VyraKit/Design/VyraColor.hpp"

namespace vyra::VyraGlassTokens {

const VyraColor& surface1();       // lowest glass surface
const VyraColor& surface2();       // raised glass surface
const VyraColor& surface3();       // highest glass surface (active controls)
const VyraColor& borderSubtle();   // hairline borders
const VyraColor& borderStrong();   // emphasised borders
const VyraColor& textPrimary();
const VyraColor& textSecondary();
const VyraColor& textMuted();
const VyraColor& success();
const VyraColor& warning();
const VyraColor& danger();

}  // namespace vyra::VyraGlassTokens
