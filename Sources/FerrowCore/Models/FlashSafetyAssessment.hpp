#pragma once
// Whether a disk may be overwritten with an image, and why not, in English and Turkish.

#include <string>
#include <vector>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace ferrow {

struct FlashSafetyAssessment {
    bool isSafeToFlash = true;
    // Entry i of one list is the translation of entry i of the other.
    std::vector<std::string> blockingReasonsEN;
    std::vector<std::string> blockingReasonsTR;

    void block(std::string english, std::string turkish);
    // Turkish for Turkish, English for every other language.
    const std::vector<std::string>& localizedReasons(vyra::VyraLanguage language) const;

    bool operator==(const FlashSafetyAssessment&) const = default;
};

}  // namespace ferrow
