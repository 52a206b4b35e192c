#include "PelorinCore/Models/RecoverySafetyError.hpp"

#include "VyraKit/Localization/VyraText.hpp"

namespace pelorin {
namespace {

using E = RecoverySafetyError;

struct Description {
    std::string en;
    std::string tr;
};

Description describeCase(const E::DestinationOnSameVolume& c) {
    return {"Recovery blocked: destination (" + c.destinationVolume +
                ") is on the same disk volume as the scanned source (" + c.sourceVolume +
                "). Saving recovered files to the same drive risks permanently overwriting deleted data. Choose a "
                "different external drive or partition.",
            "Kurtarma engellendi: hedef (" + c.destinationVolume + ") taranan kaynak diskle (" + c.sourceVolume +
                ") aynı birim üzerinde. Kurtarılan dosyaları aynı diske yazmak silinmiş sektörlerin üzerine yazma "
                "riski taşır. Farklı bir harici disk veya bölüm seçin."};
}

Description describeCase(const E::DestinationInsideSourceDirectory& c) {
    return {
        "Recovery blocked: destination (" + c.destination + ") cannot be inside the scanned source (" + c.source + ").",
        "Kurtarma engellendi: hedef klasör (" + c.destination + ") taranan kaynak klasörün (" + c.source +
            ") içinde olamaz."};
}

Description describeCase(const E::DestinationNotWritable& c) {
    return {"Destination folder is not writable: " + c.path, "Hedef klasöre yazma izni yok: " + c.path};
}

Description describeCase(const E::InvalidPath& c) { return {"Invalid path: " + c.path, "Geçersiz yol: " + c.path}; }

Description describe(const E::Case& errorCase) {
    return std::visit([](const auto& c) { return describeCase(c); }, errorCase);
}

}  // namespace

RecoverySafetyError::RecoverySafetyError(Case errorCase) : case_(std::move(errorCase)), english_(describe(case_).en) {}

std::string RecoverySafetyError::localizedDescription() const {
    const auto description = describe(case_);
    return vyra::vyraText(description.en, description.tr, std::nullopt, vyra::VyraLanguage::current());
}

}  // namespace pelorin
