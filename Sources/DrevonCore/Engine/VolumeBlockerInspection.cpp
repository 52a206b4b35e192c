/*
 * Carries why the processes using a volume could not be listed, and words it for the user on
 * request. The kind picks the sentence, while the mount point and detail fill it in.
 */
#include "DrevonCore/Engine/VolumeBlockerInspection.hpp"

#include <fmt/format.h>

#include "VyraKit/Localization/VyraText.hpp"

namespace drevon {

VolumeBlockerInspectionFailure::VolumeBlockerInspectionFailure(Kind kind, std::string mountPoint, std::string detail)
    : kind_(kind), mountPoint_(std::move(mountPoint)), detail_(std::move(detail)) {}

// Builds the English and Turkish sentences together and picks one at the end. The language is read
// on each call, not stored with the failure.
std::string VolumeBlockerInspectionFailure::localizedDescription() const {
    std::string en;
    std::string tr;
    // There is no default case: a kind added without a case here would leave both texts empty.
    switch (kind_) {
        case Kind::lsofMissing:
            en = fmt::format("lsof is not installed, so the processes using {} could not be listed.", mountPoint_);
            tr = fmt::format("lsof kurulu değil; {} birimini kullanan işlemler listelenemedi.", mountPoint_);
            break;
        case Kind::lsofNotStarted:
            en = fmt::format("lsof could not be started to inspect {}: {}", mountPoint_, detail_);
            tr = fmt::format("{} denetlemek için lsof başlatılamadı: {}", mountPoint_, detail_);
            break;
        case Kind::lsofReportedError:
            en = fmt::format("lsof could not inspect {}: {}", mountPoint_, detail_);
            tr = fmt::format("lsof {} birimini denetleyemedi: {}", mountPoint_, detail_);
            break;
        // The one kind that is not about lsof failing; like lsofMissing, it leaves the detail
        // unused.
        case Kind::bootVolume:
            en = fmt::format("{} is the boot volume: it is not inspected and cannot be ejected.", mountPoint_);
            tr = fmt::format("{} başlangıç birimidir: denetlenmez ve çıkarılamaz.", mountPoint_);
            break;
    }
    return vyra::vyraText(en, tr, std::nullopt, vyra::VyraLanguage::current());
}

}  // namespace drevon
