#pragma once

#include <string>

#include "HostPlatform/Bundle.hpp"
#include "Support/TempDir.hpp"

namespace testsupport {

// A bundle "Test.app" in `dir` whose Info.plist dictionary holds `entries` (plist XML of keys and values).
host::Bundle bundleWithInfo(const TempDir& dir, const std::string& entries);

}  // namespace testsupport
