/*
 * Turns the kind and path of a failed surface scan or map export into a sentence in English and
 * Turkish. One table feeds both uses: the constructor keeps its English text for what(), while
 * description() builds the pair anew on request and localizedDescription() picks a language from
 * that.
 */
#include "DrevonCore/Engine/SurfaceScanError.hpp"

#include <utility>

#include "VyraKit/Localization/VyraText.hpp"

namespace drevon {
namespace {

struct Description {
    std::string en;
    std::string tr;
};

Description describe(SurfaceScanError::Kind kind, const std::string& path) {
    switch (kind) {
        case SurfaceScanError::Kind::emptyOrUnreadableSource:
            return {"Could not read any bytes from " + path + ".", path + " kaynağından veri okunamadı."};
        case SurfaceScanError::Kind::noReadableFilesFound:
            return {"No readable files were found under " + path + " for zero-root surface verification.",
                    "Sıfır-root yüzey doğrulaması için " + path + " altında okunabilir dosya bulunamadı."};
        case SurfaceScanError::Kind::mapNeedsRawScan:
            return {"The scan of " + path +
                        " measured files, not device offsets; a rescue mapfile needs a raw surface scan.",
                    path + " taraması cihaz konumlarını değil dosyaları ölçtü; kurtarma haritası için ham yüzey "
                           "taraması gerekir."};
    }
    // Reached only by a value outside the enumerators, which gets two empty texts.
    return {};
}

}  // namespace

// Members initialise in declaration order, so path_ must stay declared before english_; the
// parameter is already moved from when describe runs. Storing the text lets what() return a
// pointer without allocating.
SurfaceScanError::SurfaceScanError(Kind kind, std::string path)
    : kind_(kind), path_(std::move(path)), english_(describe(kind_, path_).en) {}

std::string SurfaceScanError::localizedDescription() const { return description().localized(); }

vyra::BilingualText SurfaceScanError::description() const {
    const auto description = describe(kind_, path_);
    return {description.en, description.tr};
}

}  // namespace drevon
