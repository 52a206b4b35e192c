/*
 * Translates each kind of source to its text and back through one constant table, so the two
 * directions cannot disagree.
 */
#include "PelorinCore/Models/RescueSourceKind.hpp"

#include "HostPlatform/RawEnum.hpp"

namespace pelorin {
namespace {

// A new enumerator needs its own row. The strings are what fromRawValue looks up, so changing one
// breaks the match with text stored earlier.
constexpr auto table = host::makeRawTable<RescueSourceKind, std::string_view>({
    {RescueSourceKind::apfsSnapshot, "apfsSnapshot"},
    {RescueSourceKind::rawCarve, "rawCarve"},
    {RescueSourceKind::trashScavenge, "trashScavenge"},
    {RescueSourceKind::documentRevisions, "documentRevisions"},
    {RescueSourceKind::autoSaveCache, "autoSaveCache"},
});

}  // namespace

std::string_view rawValue(RescueSourceKind kind) { return table.raw(kind); }

std::optional<RescueSourceKind> fromRawValue(host::Tag<RescueSourceKind>, std::string_view raw) {
    return table.find(raw);
}

}  // namespace pelorin
