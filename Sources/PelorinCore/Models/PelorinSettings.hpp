#pragma once
// The user settings of the rescue application.

#include <set>
#include <string>

#include "HostPlatform/JsonFwd.hpp"
#include "PelorinCore/Models/RescueFileCategory.hpp"

namespace pelorin {

// A default-built record holds the settings of a user who never saved any.
struct PelorinSettings {
    bool hideDockIcon = false;
    bool startInMenuBarOnly = false;
    bool deduplicateBySHA256 = true;
    // Refuse a recovery destination on the volume of the source.
    bool enforceSameVolumeGuard = true;
    // Empty is valid: nothing switched on.
    std::set<RescueFileCategory> enabledCategories{allCases(host::Tag<RescueFileCategory>{}).begin(),
                                                   allCases(host::Tag<RescueFileCategory>{}).end()};
    std::string defaultOutputDirectory;  // empty: none

    bool operator==(const PelorinSettings&) const = default;
};

void toJson(host::Json& out, const PelorinSettings& value);
void fromJson(const host::Json& in, PelorinSettings& value);

}  // namespace pelorin
