#pragma once
// The places where copies of lost files wait: trash folders, the auto-recovery and auto-save
// folders of office, editing and video applications, the trashes of mounted volumes and folders
// the caller names, in the order a scavenge visits them.

#include <string>
#include <vector>

#include "PelorinCore/Engine/RescueLocations.hpp"
#include "PelorinCore/Models/RescueSourceKind.hpp"

namespace pelorin {

struct ScavengeRoot {
    std::string path;  // a folder, or a single file
    RescueSourceKind kind = RescueSourceKind::trashScavenge;
    std::string label;  // shown with every item found there

    bool operator==(const ScavengeRoot&) const = default;
};

// The fixed folders are always listed, present or not; the application, temporary-file and volume
// rows only for what listing their folders finds now.
std::vector<ScavengeRoot> scavengeRoots(const RescueLocations& locations,
                                        const std::vector<std::string>& additionalRoots);

}  // namespace pelorin
