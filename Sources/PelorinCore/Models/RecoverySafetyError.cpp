/*
 * Words the refusal of a recovery destination, or of a path, in English and Turkish. The
 * constructor passes the case and the address of describe to the base, and describe dispatches
 * through the variant to the matching overload.
 */
#include "PelorinCore/Models/RecoverySafetyError.hpp"

namespace pelorin {
namespace {

using E = RecoverySafetyError;

// Both languages name the destination first, though the struct declares the source first. The
// members are both strings, so swapping them would compile and name the wrong volume.
vyra::BilingualText describeCase(const E::DestinationOnSameVolume& c) {
    return {"Recovery blocked: destination (" + c.destinationVolume +
                ") is on the same disk volume as the scanned source (" + c.sourceVolume +
                "). Saving recovered files to the same drive risks permanently overwriting deleted data. Choose a "
                "different external drive or partition.",
            "Kurtarma engellendi: hedef (" + c.destinationVolume + ") taranan kaynak diskle (" + c.sourceVolume +
                ") aynı birim üzerinde. Kurtarılan dosyaları aynı diske yazmak silinmiş sektörlerin üzerine yazma "
                "riski taşır. Farklı bir harici disk veya bölüm seçin."};
}

vyra::BilingualText describeCase(const E::DestinationInsideSourceDirectory& c) {
    return {
        "Recovery blocked: destination (" + c.destination + ") cannot be inside the scanned source (" + c.source + ").",
        "Kurtarma engellendi: hedef klasör (" + c.destination + ") taranan kaynak klasörün (" + c.source +
            ") içinde olamaz."};
}

vyra::BilingualText describeCase(const E::DestinationNotWritable& c) {
    return {"Destination folder is not writable: " + c.path, "Hedef klasöre yazma izni yok: " + c.path};
}

vyra::BilingualText describeCase(const E::InvalidPath& c) { return {"Invalid path: " + c.path, "Geçersiz yol: " + c.path}; }

// Handed over as a plain function pointer, so the text can depend only on the case passed in.
vyra::BilingualText describe(const E::Case& errorCase) {
    return std::visit([](const auto& c) { return describeCase(c); }, errorCase);
}

}  // namespace

RecoverySafetyError::RecoverySafetyError(Case errorCase) : BilingualCaseError(std::move(errorCase), &describe) {}

}  // namespace pelorin
