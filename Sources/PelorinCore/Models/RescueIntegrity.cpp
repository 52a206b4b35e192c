/*
 * Keeps the English and Turkish labels of each integrity grade in one compile-time table, from
 * which all the functions here answer.
 */
#include "PelorinCore/Models/RescueIntegrity.hpp"

#include "HostPlatform/RawEnum.hpp"

namespace pelorin {
namespace {

struct Labels {
    std::string_view en;
    std::string_view tr;

    // The English label doubles as the raw value, so "Good" finds its row and "İyi" finds none.
    constexpr bool operator==(std::string_view text) const { return en == text; }
};

// Rewording an English label therefore also changes the raw value.
constexpr auto table = host::makeRawTable<RescueIntegrity, Labels>({
    {RescueIntegrity::excellent, {"Excellent", "Mükemmel"}},
    {RescueIntegrity::good, {"Good", "İyi"}},
    {RescueIntegrity::partial, {"Partial", "Kısmi"}},
});
constexpr auto cases = table.allCases();

}  // namespace

std::string_view rawValue(RescueIntegrity integrity) { return table.raw(integrity).en; }

std::optional<RescueIntegrity> fromRawValue(host::Tag<RescueIntegrity>, std::string_view raw) {
    return table.find(raw);
}

const std::array<RescueIntegrity, 3>& allCases(host::Tag<RescueIntegrity>) { return cases; }

std::string_view labelTR(RescueIntegrity integrity) { return table.raw(integrity).tr; }

}  // namespace pelorin
