#pragma once
// The rescue application's own folder: "Brantovel/Pelorin" in the user's Application Support folder.

#include <filesystem>

#include "HostPlatform/Paths.hpp"

namespace pelorin {

inline std::filesystem::path pelorinSupportFolder() {
    return host::paths::applicationSupport() / "Brantovel" / "Pelorin";
}

}  // namespace pelorin
