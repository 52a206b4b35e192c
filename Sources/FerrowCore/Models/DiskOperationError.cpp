/*
 * Gives each disk error case its English and Turkish wording. The constructor passes the case to
 * the shared bilingual error base together with describe, which picks the text by the case's type.
 */
#include "FerrowCore/Models/DiskOperationError.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace ferrow {
namespace {

// Merges several lambdas into one callable. The using declaration brings all their call operators
// into one overload set, so std::visit can choose by argument type.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Spelled out for compilers without deduction for aggregates.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The flash refusal and the vault failure carry texts that are already in their final form.
vyra::BilingualText describe(const DiskOperationError::Case& errorCase) {
    using E = DiskOperationError;
    using Text = vyra::BilingualText;
    // The visit has to cover each alternative of the variant: adding a case without a lambda here
    // fails to compile.
    return std::visit(
        Overloaded{
            [](const E::InvalidDiskIdentifier& c) {
                return Text{"Invalid disk identifier: " + c.identifier, "Geçersiz disk kimliği: " + c.identifier};
            },
            [](const E::EjectFailed& c) {
                return Text{"Could not eject " + c.identifier + ": " + c.reason,
                            c.identifier + " çıkarılamadı: " + c.reason};
            },
            [](const E::MountFailed& c) {
                return Text{"Could not mount " + c.identifier + ": " + c.reason,
                            c.identifier + " bağlanamadı: " + c.reason};
            },
            [](const E::UnsafeFlashTarget& c) {
                // The reasons keep their order, so "A" and "B" become "A · B". An empty list gives
                // an empty text.
                auto joined = fmt::format("{}", fmt::join(c.reasons, " \u00B7 "));
                return Text{joined, joined, false};
            },
            [](const E::InsufficientDiskSpace& c) {
                // Both sizes are formatted once and reused, so the two languages show the same
                // figures.
                const auto required = vyra::VyraByteFormatter::format(c.requiredBytes);
                const auto available = vyra::VyraByteFormatter::format(c.availableBytes);
                return Text{"Insufficient free space (need " + required + ", available " + available + ").",
                            "Yetersiz boş alan (gerekli " + required + ", mevcut " + available + ")."};
            },
            [](const E::VaultOperationFailed& c) { return Text{c.message, c.message, false}; },
        },
        errorCase);
}

}  // namespace

DiskOperationError::DiskOperationError(Case errorCase) : BilingualCaseError(std::move(errorCase), &describe) {}

}  // namespace ferrow
