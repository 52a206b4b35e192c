#pragma once
// What the engine knows about ATA S.M.A.R.T. attribute identifiers: the bilingual name,
// explanation and remedy, and the category the attribute inspector groups the row under.

#include <cstdint>
#include <string>
#include <string_view>

#include "DrevonCore/Models/DriveReportEnumerations.hpp"

namespace drevon {

// Whether attribute `id` of the drive named `modelName` holds the drive's remaining life as its
// normalized value: 231 and 233 on any drive, 177 on the model families that keep their wear there.
bool isWearIndicator(std::int64_t id, std::string_view modelName);

struct ATAAttributeMeta {
    std::string nameEN;
    std::string nameTR;
    SmartAttributeCategory category = SmartAttributeCategory::reliability;
    std::string explanationEN;
    std::string explanationTR;
    std::string remediationEN;
    std::string remediationTR;
};

}  // namespace drevon
