/*
 * Records each reason against flashing in both language lists within one call, which keeps their
 * entries paired, and withdraws the go-ahead, which nothing here restores.
 */
#include "FerrowCore/Models/FlashSafetyAssessment.hpp"

#include <utility>

namespace ferrow {

void FlashSafetyAssessment::block(std::string english, std::string turkish) {
    blockingReasonsEN.push_back(std::move(english));
    blockingReasonsTR.push_back(std::move(turkish));
    isSafeToFlash = false;
}

const std::vector<std::string>& FlashSafetyAssessment::localizedReasons(vyra::VyraLanguage language) const {
    return language == vyra::VyraLanguage::tr ? blockingReasonsTR : blockingReasonsEN;
}

}  // namespace ferrow
