#pragma once
// Three-part semantic versions (MAJOR.MINOR.PATCH) with strict parsing, ordering and a transition
// rule that lets a version move by exactly one step of the requested kind.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/Utilities/VyraSemVerError.hpp"
#include "VyraKit/Utilities/VyraVersionBumpKind.hpp"

namespace vyra {

struct VyraSemVer {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    VyraSemVer() = default;
    // Negative components become 0.
    VyraSemVer(std::int64_t major, std::int64_t minor, std::int64_t patch);

    // "1.4.2", also with blanks around it and one leading "v" or "V". Absent for anything else,
    // including pre-release and build-metadata suffixes ("1.2.3-beta", "1.2.3+7").
    static std::optional<VyraSemVer> parsing(std::string_view text);
    // The same, but throws VyraSemVerError::invalidFormat carrying the text exactly as given.
    static VyraSemVer parse(std::string_view text);

    // The next version of the given kind; a component already at its largest value stays there.
    VyraSemVer bumped(VyraVersionBumpKind kind) const;

    // Allows only `to == from.bumped(kind)`; throws VyraSemVerError naming the first rule broken:
    // a downgrade, then a jump of two or more steps, then a bump of another kind.
    static void validateTransition(const VyraSemVer& from, const VyraSemVer& to, VyraVersionBumpKind kind);

    std::string description() const;

    friend auto operator<=>(const VyraSemVer&, const VyraSemVer&) = default;
};

// Decoding takes the numbers as they stand, without clamping.
void toJson(host::Json& out, const VyraSemVer& value);
void fromJson(const host::Json& in, VyraSemVer& value);

}  // namespace vyra

template <>
struct std::hash<vyra::VyraSemVer> {
    std::size_t operator()(const vyra::VyraSemVer& v) const noexcept;
};
