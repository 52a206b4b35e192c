#include "VyraKit/System/VyraAppVersion.hpp"

#include <fmt/format.h>

namespace vyra {

std::string VyraAppVersion::tag() const { return "v" + shortVersion; }

std::string VyraAppVersion::detailedDisplay() const { return fmt::format("v{} ({})", shortVersion, buildNumber); }

std::optional<VyraSemVer> VyraAppVersion::semVer() const { return VyraSemVer::parsing(shortVersion); }

}  // namespace vyra
