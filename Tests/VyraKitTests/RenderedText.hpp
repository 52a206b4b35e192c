#pragma once

#include <string>
#include <vector>

#include "VyraKit/Vision/VyraImage.hpp"

namespace testsupport {

// Black lines of ASCII text on a white page, drawn with DejaVu Sans at `pixelSize`, with a margin all round.
vyra::VyraImage renderTextLines(const std::vector<std::string>& lines, int pixelSize = 32);

}  // namespace testsupport
