#pragma once
// The marketing version and build number of an application bundle, as shown in the interface and
// stamped on every log entry.

#include <optional>
#include <string>

#include "VyraKit/Utilities/VyraSemVer.hpp"

namespace vyra {

struct VyraAppVersion {
    std::string shortVersion;  // "1.4.2"
    std::string buildNumber;   // "100"

    std::string tag() const;              // "v1.4.2"
    std::string detailedDisplay() const;  // "v1.4.2 (100)"
    std::optional<VyraSemVer> semVer() const;

    friend bool operator==(const VyraAppVersion&, const VyraAppVersion&) = default;
};

}  // namespace vyra
