/*
 * Holds the raw value, Turkish label and symbol name of each file category in one compile-time
 * table, and answers every lookup from it.
 */
#include "PelorinCore/Models/RescueFileCategory.hpp"

#include "HostPlatform/RawEnum.hpp"

namespace pelorin {
namespace {

struct CategoryFacts {
    std::string_view raw;
    std::string_view tr;
    std::string_view symbol;

    constexpr bool operator==(std::string_view text) const { return raw == text; }
};

// The raw strings differ from the enumerator names: photo is "Photos" and rawPhoto is "RAW". They
// are lookup keys as well as English labels, so rewording one changes what fromRawValue accepts.
constexpr auto table = host::makeRawTable<RescueFileCategory, CategoryFacts>({
    {RescueFileCategory::photo, {"Photos", "Fotoğraflar", "photo.fill"}},
    {RescueFileCategory::rawPhoto, {"RAW", "RAW Kamera", "camera.aperture"}},
    {RescueFileCategory::video, {"Videos", "Videolar", "film.fill"}},
    {RescueFileCategory::audio, {"Audio", "Sesler", "waveform"}},
    {RescueFileCategory::document, {"Documents", "Belgeler", "doc.text.fill"}},
    {RescueFileCategory::archive, {"Archives", "Arşivler", "archivebox.fill"}},
    {RescueFileCategory::database, {"Databases", "Veritabanları", "cylinder.split.1x2.fill"}},
    {RescueFileCategory::other, {"Other", "Diğer", "doc.fill"}},
});
constexpr auto cases = table.allCases();

}  // namespace

std::string_view rawValue(RescueFileCategory category) { return table.raw(category).raw; }

std::optional<RescueFileCategory> fromRawValue(host::Tag<RescueFileCategory>, std::string_view raw) {
    return table.find(raw);
}

// The 8 in the type has to equal the number of table rows.
const std::array<RescueFileCategory, 8>& allCases(host::Tag<RescueFileCategory>) { return cases; }

std::string_view labelTR(RescueFileCategory category) { return table.raw(category).tr; }

// The view points into a string literal, so it stays valid for the whole run.
std::string_view symbolName(RescueFileCategory category) { return table.raw(category).symbol; }

}  // namespace pelorin
