/*
 * Saves and loads the user settings as JSON. Unlike records with a single shared member list, the
 * two directions are written out separately, because the category set passes through a vector on
 * its way in and out.
 */
#include "PelorinCore/Models/PelorinSettings.hpp"

#include <vector>

#include "HostPlatform/JsonCodec.hpp"

namespace pelorin {

void toJson(host::Json& out, const PelorinSettings& v) {
    // A set has no order of its own; the categories' declaration order keeps the file stable.
    const std::vector<RescueFileCategory> categories(v.enabledCategories.begin(), v.enabledCategories.end());
    // The keys must match those in fromJson; a setting added to one chain has to be added to the
    // other.
    host::JsonObjectWriter{out}("hideDockIcon", v.hideDockIcon)("startInMenuBarOnly", v.startInMenuBarOnly)(
        "deduplicateBySHA256", v.deduplicateBySHA256)("enforceSameVolumeGuard", v.enforceSameVolumeGuard)(
        "enabledCategories", categories)("defaultOutputDirectory", v.defaultOutputDirectory);
}

void fromJson(const host::Json& in, PelorinSettings& v) {
    std::vector<RescueFileCategory> categories;
    host::JsonObjectReader{in}("hideDockIcon", v.hideDockIcon)("startInMenuBarOnly", v.startInMenuBarOnly)(
        "deduplicateBySHA256", v.deduplicateBySHA256)("enforceSameVolumeGuard", v.enforceSameVolumeGuard)(
        "enabledCategories", categories)("defaultOutputDirectory", v.defaultOutputDirectory);
    // Assigning replaces the whole set, so the default categories do not linger, and a category
    // listed twice counts once.
    v.enabledCategories = {categories.begin(), categories.end()};
}

}  // namespace pelorin
