#pragma once
// What the commands that list processes say when the system showed them only the caller's own.

#include <string_view>

namespace drevon::cli {

inline constexpr std::string_view kOwnProcessesOnly =
    "Only your own processes were inspected: run as root to see those of every user.";

}  // namespace drevon::cli
