/*
 * Forwards each run to the wrapped tool and keeps a copy of its latest disk list until taken.
 */
#include "DrevonCore/Engine/KeptDiskListing.hpp"

#include <utility>

namespace drevon {

KeptDiskListing::KeptDiskListing(std::shared_ptr<const ferrow::DiskUtilityTool> tool) : tool_(std::move(tool)) {}

bool KeptDiskListing::isAvailable() const { return tool_->isAvailable(); }

vyra::VyraProcessResult KeptDiskListing::run(const std::vector<std::string>& arguments) const {
    auto result = tool_->run(arguments);
    // Only these exact arguments match; the result is kept unchecked, even from a failed run.
    if (arguments == std::vector<std::string>{"list", "-plist"}) {
        const std::lock_guard lock(mutex_);
        listing_ = result;
    }
    return result;
}

std::optional<vyra::VyraProcessResult> KeptDiskListing::takeListing() const {
    const std::lock_guard lock(mutex_);
    // Exchanging empties the optional; a plain move would leave it engaged.
    return std::exchange(listing_, std::nullopt);
}

}  // namespace drevon
