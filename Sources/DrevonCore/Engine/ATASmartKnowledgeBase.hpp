#pragma once
// What the engine knows about ATA S.M.A.R.T. attribute identifiers: the bilingual name,
// explanation and remedy, and the category the attribute inspector groups the row under.

#include <string>

#include "DrevonCore/Models/DriveReportEnumerations.hpp"

namespace drevon {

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
