#pragma once
// The text `drevon`, `drevon help` and an unknown command print.

#include <string_view>

namespace drevon::cli {

// 22 lines, the last one ending in a line break.
std::string_view usageText();

}  // namespace drevon::cli
