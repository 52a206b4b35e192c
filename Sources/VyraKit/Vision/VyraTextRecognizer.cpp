/*
 * Picks the leading readings of an observation.
 */
#include "VyraKit/Vision/VyraTextRecognizer.hpp"

#include <algorithm>

namespace vyra {

std::vector<VyraRecognizedText> VyraTextObservation::topCandidates(std::size_t maximumCandidateCount) const {
    // Asking for 5 of 2 readings gives both; asking for 0 gives none.
    const auto count = std::min(maximumCandidateCount, candidates.size());
    return {candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace vyra
