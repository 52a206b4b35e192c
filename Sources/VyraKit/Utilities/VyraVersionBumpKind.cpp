/*
 * Maps the bump kinds to their text names and back through one compile-time table.
 */
#include "VyraKit/Utilities/VyraVersionBumpKind.hpp"

#include "HostPlatform/RawEnum.hpp"

namespace vyra {
namespace {

using K = VyraVersionBumpKind;
constexpr auto table = host::makeRawTable<K, std::string_view>({
    {K::build, "build"},
    {K::patch, "patch"},
    {K::minor, "minor"},
    {K::major, "major"},
});
constexpr auto cases = table.allCases();

}  // namespace

std::string_view rawValue(VyraVersionBumpKind kind) { return table.raw(kind); }

std::optional<VyraVersionBumpKind> fromRawValue(host::Tag<VyraVersionBumpKind>, std::string_view raw) {
    return table.find(raw);
}

// The reference stays valid for the whole program; a fifth kind would also need the array size in
// this signature changed.
const std::array<VyraVersionBumpKind, 4>& allCases(host::Tag<VyraVersionBumpKind>) { return cases; }

}  // namespace vyra
