#pragma once
// The fast first pass of a rescue: lists every file that waits in a trash, an auto-recovery or
// auto-save folder, or a folder the caller adds, newest first, before anything is carved from raw
// sectors. It only lists: file contents are neither opened nor copied. Synchronous; nothing is
// kept between calls.

#include <cstdint>
#include <string>
#include <vector>

#include "PelorinCore/Engine/RescueLocations.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"

namespace pelorin {

class QuickScavengerEngine {
public:
    // Looks in this user's folders.
    QuickScavengerEngine();
    explicit QuickScavengerEngine(RescueLocations locations);

    // Non-empty regular files only; folders, links and packages are never listed. Once `maxItems`
    // items are collected, folder roots stop, while single files (such as auto-saves in the
    // temporary folder) are still listed, so the result may hold more. Never fails: a root that is
    // missing or unreadable adds nothing.
    std::vector<RecoverableFileItem> scavenge(const std::vector<std::string>& additionalRoots,
                                              std::int64_t maxItems) const;

private:
    RescueLocations locations_;
};

}  // namespace pelorin
