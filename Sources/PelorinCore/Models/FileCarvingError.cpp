/*
 * Turns each carving failure into an English and a Turkish sentence. The constructor hands the
 * case and the describe function to the base class, and describe picks the describeCase overload
 * for the record held. A new case without an overload does not compile.
 */
#include "PelorinCore/Models/FileCarvingError.hpp"

#include <system_error>

#include "PelorinCore/Models/RawDeviceAccessError.hpp"
#include "VyraKit/Localization/VyraSystemErrorText.hpp"

namespace pelorin {
namespace {

using E = FileCarvingError;

vyra::BilingualText describeCase(const E::CannotOpenSource& c) {
    // The system's own words for the error, as strerror gives them.
    const std::string reason = std::generic_category().message(c.errnoValue);
    // The Turkish half looks up its own wording from the same errno value, so both sentences name
    // the same error.
    return {"Cannot open source for read-only scan (" + c.path + "): " + reason + ".",
            "Kaynak salt-okunur tarama için açılamadı (" + c.path +
                "): " + vyra::vyraSystemErrorText(c.errnoValue, vyra::VyraLanguage::tr) + "."};
}

vyra::BilingualText describeCase(const E::EmptySource& c) {
    return {"Source has zero readable bytes: " + c.path, "Kaynakta okunabilir bayt bulunamadı: " + c.path};
}

vyra::BilingualText describeCase(const E::Cancelled&) {
    return {"Scan cancelled by user.", "Tarama kullanıcı tarafından iptal edildi."};
}

vyra::BilingualText describe(const E::Case& errorCase) {
    return std::visit([](const auto& c) { return describeCase(c); }, errorCase);
}

}  // namespace

FileCarvingError::FileCarvingError(Case errorCase) : BilingualCaseError(std::move(errorCase), &describe) {}

}  // namespace pelorin
