#include "FerrowCore/Models/DiskOperationError.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace ferrow {
namespace {

struct Description {
    std::string en;
    std::string tr;
    bool translated = true;  // false: the text is shown as it is in every language
};

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Spelled out for compilers without deduction for aggregates.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The flash refusal and the vault failure carry texts that are already in their final form.
Description describe(const DiskOperationError::Case& errorCase) {
    using E = DiskOperationError;
    return std::visit(
        Overloaded{
            [](const E::InvalidDiskIdentifier& c) {
                return Description{"Invalid disk identifier: " + c.identifier,
                                   "Geçersiz disk kimliği: " + c.identifier};
            },
            [](const E::EjectFailed& c) {
                return Description{"Could not eject " + c.identifier + ": " + c.reason,
                                   c.identifier + " çıkarılamadı: " + c.reason};
            },
            [](const E::MountFailed& c) {
                return Description{"Could not mount " + c.identifier + ": " + c.reason,
                                   c.identifier + " bağlanamadı: " + c.reason};
            },
            [](const E::UnsafeFlashTarget& c) {
                auto joined = fmt::format("{}", fmt::join(c.reasons, " \u00B7 "));
                return Description{joined, joined, false};
            },
            [](const E::InsufficientDiskSpace& c) {
                const auto required = vyra::VyraByteFormatter::format(c.requiredBytes);
                const auto available = vyra::VyraByteFormatter::format(c.availableBytes);
                return Description{
                    "Insufficient free space (need " + required + ", available " + available + ").",
                    "Yetersiz boş alan (gerekli " + required + ", mevcut " + available + ")."};
            },
            [](const E::VaultOperationFailed& c) { return Description{c.message, c.message, false}; },
        },
        errorCase);
}

}  // namespace

DiskOperationError::DiskOperationError(Case errorCase)
    : case_(std::move(errorCase)), english_(describe(case_).en) {}

std::string DiskOperationError::localizedDescription() const {
    auto description = describe(case_);
    if (!description.translated) return description.en;
    return vyra::vyraText(description.en, description.tr, std::nullopt, vyra::VyraLanguage::current());
}

}  // namespace ferrow
