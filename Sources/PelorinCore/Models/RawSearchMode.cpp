/*
 * Keeps the raw value and both labels of each search mode in one compile-time table, which every
 * function here reads.
 */
#include "PelorinCore/Models/RawSearchMode.hpp"

#include "HostPlatform/RawEnum.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace pelorin {
namespace {

struct ModeFacts {
    std::string_view raw;
    std::string_view en;
    std::string_view tr;

    // Compares raw alone, so "utf8Exact" equals its row and the label "Text (Exact)" does not.
    constexpr bool operator==(std::string_view text) const { return raw == text; }
};

// A new mode needs a row here and a larger array size in allCases.
constexpr auto table = host::makeRawTable<RawSearchMode, ModeFacts>({
    {RawSearchMode::utf8CaseInsensitive, {"utf8CaseInsensitive", "Text (Any Case)", "Metin (Büyük/Küçük Duyarsız)"}},
    {RawSearchMode::utf8Exact, {"utf8Exact", "Text (Exact)", "Metin (Birebir)"}},
    {RawSearchMode::hexBytes, {"hexBytes", "Hex Bytes", "Hex Bayt Dizisi"}},
});
constexpr auto cases = table.allCases();

}  // namespace

std::string_view rawValue(RawSearchMode mode) { return table.raw(mode).raw; }

std::optional<RawSearchMode> fromRawValue(host::Tag<RawSearchMode>, std::string_view raw) { return table.find(raw); }

// The referenced array has static storage, so callers may keep the reference.
const std::array<RawSearchMode, 3>& allCases(host::Tag<RawSearchMode>) { return cases; }

std::string label(RawSearchMode mode, vyra::VyraLanguage language) {
    const auto& facts = table.raw(mode);
    return vyra::vyraText(facts.en, facts.tr, std::nullopt, language);
}

}  // namespace pelorin
