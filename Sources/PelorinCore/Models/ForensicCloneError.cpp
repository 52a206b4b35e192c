/*
 * Words the failures of a forensic image copy in English and Turkish. The constructor gives the
 * base class the case together with describe, which forwards the held record to its describeCase
 * overload.
 */
#include "PelorinCore/Models/ForensicCloneError.hpp"

#include <system_error>

#include "VyraKit/Localization/VyraSystemErrorText.hpp"

namespace pelorin {
namespace {

using E = ForensicCloneError;

vyra::BilingualText describeCase(const E::WriteFailed& c) {
    // The system's own words for the error, as strerror gives them.
    const std::string reason = std::generic_category().message(c.errnoValue);
    // The advice on disk space is added whatever the errno value is, so it also follows errors
    // with another cause.
    return {"Failed writing forensic image (" + c.path + "): " + reason +
                ". Check free disk space on the destination volume.",
            "Adli disk imajı yazılırken hata oluştu (" + c.path +
                "): " + vyra::vyraSystemErrorText(c.errnoValue, vyra::VyraLanguage::tr) +
                ". Hedef diskteki boş alanı kontrol edin."};
}

vyra::BilingualText describeCase(const E::InvalidMapFile& c) {
    return {"Could not read or decode forensic map file: " + c.path,
            "Adli imaj harita dosyası okunamadı veya geçersiz: " + c.path};
}

vyra::BilingualText describe(const E::Case& errorCase) {
    // Each overload must return the same type, as std::visit requires.
    return std::visit([](const auto& c) { return describeCase(c); }, errorCase);
}

}  // namespace

ForensicCloneError::ForensicCloneError(Case errorCase) : BilingualCaseError(std::move(errorCase), &describe) {}

}  // namespace pelorin
