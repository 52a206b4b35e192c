#pragma once
// Translational registration of two pictures by phase correlation: the normalised cross-power spectrum of the two
// has a single peak at their offset, located to a fraction of a pixel by fitting a parabola through its neighbours.
// Both pictures are compared at the larger of their sizes, brightness only, each tapered towards its edges so the
// picture borders do not outweigh the content.

#include <optional>

#include "VyraKit/Vision/VyraImage.hpp"
#include "VyraKit/Vision/VyraImageOffset.hpp"

namespace vyra {

// The offset of `floating`'s content from where it lies in `reference`. Absent when either picture is empty or of
// even brightness: there is nothing to align.
std::optional<VyraImageOffset> registerTranslation(const VyraImage& reference, const VyraImage& floating);

}  // namespace vyra
