#pragma once
// The disk utility as an inspection's discovery runs it, keeping the disk list it answered (`list -plist`),
// so the same inspection reads that list again for its containers without a second run of the tool.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FerrowCore/Engine/DiskUtilityTool.hpp"
#include "VyraKit/System/VyraProcessResult.hpp"

namespace drevon {

class KeptDiskListing final : public ferrow::DiskUtilityTool {
public:
    explicit KeptDiskListing(std::shared_ptr<const ferrow::DiskUtilityTool> tool);

    bool isAvailable() const override;
    vyra::VyraProcessResult run(const std::vector<std::string>& arguments) const override;

    // The disk list of the last run, handed over once: none when no list was asked for since.
    std::optional<vyra::VyraProcessResult> takeListing() const;

private:
    std::shared_ptr<const ferrow::DiskUtilityTool> tool_;
    mutable std::mutex mutex_;
    mutable std::optional<vyra::VyraProcessResult> listing_;  // guarded by mutex_
};

}  // namespace drevon
