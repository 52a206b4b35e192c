#include "DrevonCore/Engine/CapacityVerifyError.hpp"

#include <fmt/format.h>

#include "VyraKit/Localization/VyraText.hpp"

namespace drevon {

CapacityVerifyError::CapacityVerifyError(Kind kind, std::int64_t requiredMB, std::int64_t availableMB,
                                         std::string detail)
    : kind_(kind), requiredMB_(requiredMB), availableMB_(availableMB), detail_(std::move(detail)) {
    english_ = descriptionEN();
}

CapacityVerifyError CapacityVerifyError::insufficientFreeSpace(std::int64_t requiredMB, std::int64_t availableMB) {
    return {Kind::insufficientFreeSpace, requiredMB, availableMB, {}};
}
CapacityVerifyError CapacityVerifyError::readOnlyTarget(std::string path) {
    return {Kind::readOnlyTarget, 0, 0, std::move(path)};
}
CapacityVerifyError CapacityVerifyError::ioFailed(std::string systemText) {
    return {Kind::ioFailed, 0, 0, std::move(systemText)};
}
CapacityVerifyError CapacityVerifyError::cancelled() { return {Kind::cancelled, 0, 0, {}}; }

std::string CapacityVerifyError::descriptionEN() const {
    switch (kind_) {
        case Kind::insufficientFreeSpace:
            return fmt::format(
                "Not enough free space for capacity integrity test (need {} MiB, available {} MiB).", requiredMB_,
                availableMB_);
        case Kind::readOnlyTarget:
            return "Target " + detail_ + " is read-only; choose a writable volume or folder.";
        case Kind::ioFailed:
            return "I/O error during capacity test: " + detail_;
        case Kind::cancelled:
            return "Capacity integrity test cancelled (temporary test files removed).";
    }
    return {};
}

std::string CapacityVerifyError::descriptionTR() const {
    switch (kind_) {
        case Kind::insufficientFreeSpace:
            return fmt::format(
                "Kapasite bütünlüğü testi için yeterli boş alan yok ({} MiB gerekli, {} MiB mevcut).", requiredMB_,
                availableMB_);
        case Kind::readOnlyTarget:
            return detail_ + " salt-okunur; yazılabilir bir birim veya klasör seçin.";
        case Kind::ioFailed:
            return "Kapasite testi sırasında G/Ç hatası: " + detail_;
        case Kind::cancelled:
            return "Kapasite bütünlüğü testi iptal edildi (geçici test dosyaları silindi).";
    }
    return {};
}

std::string CapacityVerifyError::localizedDescription() const {
    return vyra::vyraText(descriptionEN(), descriptionTR(), std::nullopt, vyra::VyraLanguage::current());
}

}  // namespace drevon
