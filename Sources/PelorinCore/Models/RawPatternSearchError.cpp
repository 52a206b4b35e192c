/*
 * Builds the English and Turkish message of a search error: the constructor hands the base a
 * pointer to describe, which visits the variant and reaches the describeCase overload for the case
 * held.
 */
#include "PelorinCore/Models/RawPatternSearchError.hpp"

namespace pelorin {
namespace {

using E = RawPatternSearchError;

vyra::BilingualText describeCase(const E::InvalidHexPattern& c) {
    return {"Invalid hex byte pattern '" + c.query + "'. Use even-length hex pairs like 'FF D8 FF E0' or '25504446'.",
            "Geçersiz hex bayt deseni '" + c.query + "'. 'FF D8 FF E0' veya '25504446' gibi çift haneli hex kullanın."};
}

vyra::BilingualText describeCase(const E::EmptyPattern&) {
    return {"Enter a text phrase or hex byte sequence to search.", "Aramak için bir metin veya hex bayt dizisi girin."};
}

// A case added to the variant without its own overload stops compiling here.
vyra::BilingualText describe(const E::Case& errorCase) {
    return std::visit([](const auto& c) { return describeCase(c); }, errorCase);
}

}  // namespace

RawPatternSearchError::RawPatternSearchError(Case errorCase) : BilingualCaseError(std::move(errorCase), &describe) {}

}  // namespace pelorin
