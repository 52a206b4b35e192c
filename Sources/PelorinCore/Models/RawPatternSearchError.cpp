#include "PelorinCore/Models/RawPatternSearchError.hpp"

#include "VyraKit/Localization/VyraText.hpp"

namespace pelorin {
namespace {

using E = RawPatternSearchError;

struct Description {
    std::string en;
    std::string tr;
};

Description describeCase(const E::InvalidHexPattern& c) {
    return {"Invalid hex byte pattern '" + c.query + "'. Use even-length hex pairs like 'FF D8 FF E0' or '25504446'.",
            "Geçersiz hex bayt deseni '" + c.query + "'. 'FF D8 FF E0' veya '25504446' gibi çift haneli hex kullanın."};
}

Description describeCase(const E::EmptyPattern&) {
    return {"Enter a text phrase or hex byte sequence to search.", "Aramak için bir metin veya hex bayt dizisi girin."};
}

Description describe(const E::Case& errorCase) {
    return std::visit([](const auto& c) { return describeCase(c); }, errorCase);
}

}  // namespace

RawPatternSearchError::RawPatternSearchError(Case errorCase)
    : case_(std::move(errorCase)), english_(describe(case_).en) {}

std::string RawPatternSearchError::localizedDescription() const {
    const auto description = describe(case_);
    return vyra::vyraText(description.en, description.tr, std::nullopt, vyra::VyraLanguage::current());
}

}  // namespace pelorin
