#include "PelorinCore/Models/FileCarvingError.hpp"

#include <system_error>

#include "VyraKit/Localization/VyraText.hpp"

namespace pelorin {
namespace {

using E = FileCarvingError;

struct Description {
    std::string en;
    std::string tr;
};

Description describeCase(const E::CannotOpenSource& c) {
    // The system's own words for the error, as strerror gives them.
    const std::string reason = std::generic_category().message(c.errnoValue);
    return {"Cannot open source for read-only scan (" + c.path + "): " + reason + ".",
            "Kaynak salt-okunur tarama için açılamadı (" + c.path + "): " + reason + "."};
}

Description describeCase(const E::EmptySource& c) {
    return {"Source has zero readable bytes: " + c.path, "Kaynakta okunabilir bayt bulunamadı: " + c.path};
}

Description describeCase(const E::Cancelled&) {
    return {"Scan cancelled by user.", "Tarama kullanıcı tarafından iptal edildi."};
}

Description describe(const E::Case& errorCase) {
    return std::visit([](const auto& c) { return describeCase(c); }, errorCase);
}

}  // namespace

FileCarvingError::FileCarvingError(Case errorCase) : case_(std::move(errorCase)), english_(describe(case_).en) {}

std::string FileCarvingError::localizedDescription() const {
    const auto description = describe(case_);
    return vyra::vyraText(description.en, description.tr, std::nullopt, vyra::VyraLanguage::current());
}

}  // namespace pelorin
