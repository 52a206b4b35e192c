#pragma once
// The marketing version and build number of an application bundle, as shown in the interface and
// stamped on every log entry.

#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/Bundle.hpp"
#include "VyraKit/Utilities/VyraSemVer.hpp"

namespace vyra {

struct VyraAppVersion {
    std::string shortVersion;  // "1.4.2"
    std::string buildNumber;   // "100"

    // CFBundleShortVersionString and CFBundleVersion of the bundle's Info.plist, trimmed; a key that is
    // missing, not a text or blank gives its fallback. Without a bundle (a program run outside one)
    // both fallbacks are used.
    static VyraAppVersion current(const host::Bundle& bundle, std::string_view fallbackVersion,
                                  std::string_view fallbackBuild);
    static VyraAppVersion current(const std::optional<host::Bundle>& bundle, std::string_view fallbackVersion,
                                  std::string_view fallbackBuild);

    std::string tag() const;              // "v1.4.2"
    std::string detailedDisplay() const;  // "v1.4.2 (100)"
    std::optional<VyraSemVer> semVer() const;

    friend bool operator==(const VyraAppVersion&, const VyraAppVersion&) = default;
};

}  // namespace vyra
