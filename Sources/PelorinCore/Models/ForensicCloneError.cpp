#include "PelorinCore/Models/ForensicCloneError.hpp"

#include <system_error>

#include "VyraKit/Localization/VyraText.hpp"

namespace pelorin {
namespace {

using E = ForensicCloneError;

struct Description {
    std::string en;
    std::string tr;
};

Description describeCase(const E::WriteFailed& c) {
    // The system's own words for the error, as strerror gives them.
    const std::string reason = std::generic_category().message(c.errnoValue);
    return {"Failed writing forensic image (" + c.path + "): " + reason +
                ". Check free disk space on the destination volume.",
            "Adli disk imajı yazılırken hata oluştu (" + c.path + "): " + reason +
                ". Hedef diskteki boş alanı kontrol edin."};
}

Description describeCase(const E::InvalidMapFile& c) {
    return {"Could not read or decode forensic map file: " + c.path,
            "Adli imaj harita dosyası okunamadı veya geçersiz: " + c.path};
}

Description describe(const E::Case& errorCase) {
    return std::visit([](const auto& c) { return describeCase(c); }, errorCase);
}

}  // namespace

ForensicCloneError::ForensicCloneError(Case errorCase) : case_(std::move(errorCase)), english_(describe(case_).en) {}

std::string ForensicCloneError::localizedDescription() const {
    const auto description = describe(case_);
    return vyra::vyraText(description.en, description.tr, std::nullopt, vyra::VyraLanguage::current());
}

}  // namespace pelorin
