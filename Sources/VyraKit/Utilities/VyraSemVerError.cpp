/*
 * Builds the errors for refused version texts and transitions. Each factory fills only the fields
 * its case uses, and the private constructor then composes the message once, so what() can return
 * a pointer into a stored string without formatting anything.
 */
#include "VyraKit/Utilities/VyraSemVerError.hpp"

#include <fmt/format.h>

#include <utility>

namespace vyra {

// description_ must stay the last member declared: members are initialised in declaration order,
// and localizedDescription reads the other five.
VyraSemVerError::VyraSemVerError(Case errorCase, std::string text, std::string from, std::string to,
                                 std::optional<VyraVersionBumpKind> expected)
    : case_(errorCase),
      text_(std::move(text)),
      from_(std::move(from)),
      to_(std::move(to)),
      expected_(expected),
      description_(localizedDescription()) {}

VyraSemVerError VyraSemVerError::invalidFormat(std::string text) {
    return {Case::invalidFormat, std::move(text), {}, {}, std::nullopt};
}

VyraSemVerError VyraSemVerError::downgradeNotAllowed(std::string from, std::string to) {
    return {Case::downgradeNotAllowed, {}, std::move(from), std::move(to), std::nullopt};
}

VyraSemVerError VyraSemVerError::multiStepJumpBlocked(std::string from, std::string to) {
    return {Case::multiStepJumpBlocked, {}, std::move(from), std::move(to), std::nullopt};
}

// The kind comes first here but last in the constructor.
VyraSemVerError VyraSemVerError::unexpectedBumpKind(VyraVersionBumpKind expected, std::string from, std::string to) {
    return {Case::unexpectedBumpKind, {}, std::move(from), std::move(to), expected};
}

// For a requested patch bump from 1.4.2 to 1.5.0 this gives "Transition 1.4.2 -> 1.5.0 does not
// match requested 'patch' bump."
std::string VyraSemVerError::localizedDescription() const {
    switch (case_) {
        case Case::invalidFormat:
            return fmt::format("Invalid SemVer 2.0.0 string: '{}' (expected MAJOR.MINOR.PATCH).", text_);
        case Case::downgradeNotAllowed:
            return fmt::format("Version downgrade blocked: {} -> {}.", from_, to_);
        case Case::multiStepJumpBlocked:
            return fmt::format(
                "Multi-step version jump blocked by Brantovel policy: {} -> {}. Only +1 increments are permitted.", from_,
                to_);
        case Case::unexpectedBumpKind:
            // The fallback only avoids reading an empty optional; the factory for this case sets
            // the kind.
            return fmt::format("Transition {} -> {} does not match requested '{}' bump.", from_, to_,
                               rawValue(expected_.value_or(VyraVersionBumpKind::patch)));
    }
    return {};
}

// description_ is left out because it follows from the fields compared.
bool VyraSemVerError::operator==(const VyraSemVerError& other) const {
    return case_ == other.case_ && text_ == other.text_ && from_ == other.from_ && to_ == other.to_ &&
           expected_ == other.expected_;
}

}  // namespace vyra
