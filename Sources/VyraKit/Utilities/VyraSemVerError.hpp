#pragma once
// Why a version text or a version transition was refused. The descriptions are English only:
// they are read by release tooling, not shown in the localized interface.

#include <exception>
#include <optional>
#include <string>

#include "VyraKit/Utilities/VyraVersionBumpKind.hpp"

namespace vyra {

class VyraSemVerError : public std::exception {
public:
    enum class Case { invalidFormat, downgradeNotAllowed, multiStepJumpBlocked, unexpectedBumpKind };

    static VyraSemVerError invalidFormat(std::string text);
    static VyraSemVerError downgradeNotAllowed(std::string from, std::string to);
    static VyraSemVerError multiStepJumpBlocked(std::string from, std::string to);
    static VyraSemVerError unexpectedBumpKind(VyraVersionBumpKind expected, std::string from, std::string to);

    Case errorCase() const { return case_; }
    // The refused text for invalidFormat; empty otherwise.
    const std::string& text() const { return text_; }
    const std::string& from() const { return from_; }
    const std::string& to() const { return to_; }
    // Only for unexpectedBumpKind.
    std::optional<VyraVersionBumpKind> expected() const { return expected_; }

    std::string localizedDescription() const;
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const VyraSemVerError& other) const;

private:
    VyraSemVerError(Case errorCase, std::string text, std::string from, std::string to,
                    std::optional<VyraVersionBumpKind> expected);

    Case case_;
    std::string text_;
    std::string from_;
    std::string to_;
    std::optional<VyraVersionBumpKind> expected_;
    std::string description_;
};

}  // namespace vyra
