/*
 * Keeps one constant table row per palette and answers the lookups from it. Lookups by palette
 * index the table with the enum value, while lookups by name scan it. Colours are built from the
 * 8-bit columns on request, and the decimal stops are returned as stored.
 */
#include "VyraKit/Design/VyraProductPalette.hpp"

#include <cstddef>

namespace vyra {
namespace {

struct Rgb8 {
    int r;
    int g;
    int b;
};

// Holds the gradient twice, as 8-bit channels and as three-decimal stops, so a change to one has
// to be made by hand in the other. For deepViolet, red 70 is 70 / 255 = 0.2745 and the stop stores
// 0.275.
struct PaletteRow {
    VyraProductPalette palette;
    std::string_view raw;
    Rgb8 topLeft;
    Rgb8 middle;
    Rgb8 bottomRight;
    Rgb8 accent;
    std::array<VyraRgbStop, 3> stops;
};

// Rows must follow the order of the enum's declaration, because rowOf uses the enum value as the
// index. A swapped pair would give each palette the other's name and colours.
constexpr PaletteRow kPalettes[] = {
    {VyraProductPalette::deepViolet, "deepViolet", {70, 42, 125}, {49, 31, 89}, {29, 19, 59}, {169, 139, 255},
     {{{0.275, 0.165, 0.490}, {0.192, 0.122, 0.349}, {0.114, 0.075, 0.231}}}},
    {VyraProductPalette::deepCrimson, "deepCrimson", {122, 34, 72}, {74, 22, 52}, {36, 13, 29}, {255, 107, 157},
     {{{0.478, 0.133, 0.282}, {0.290, 0.086, 0.204}, {0.141, 0.051, 0.114}}}},
    {VyraProductPalette::deepAmber, "deepAmber", {120, 60, 30}, {74, 37, 21}, {36, 19, 12}, {255, 169, 92},
     {{{0.471, 0.235, 0.118}, {0.290, 0.145, 0.082}, {0.141, 0.075, 0.047}}}},
    {VyraProductPalette::deepEmerald, "deepEmerald", {21, 98, 86}, {16, 63, 61}, {11, 33, 36}, {71, 230, 193},
     {{{0.082, 0.384, 0.337}, {0.063, 0.247, 0.239}, {0.043, 0.129, 0.141}}}},
    {VyraProductPalette::deepCobalt, "deepCobalt", {29, 78, 137}, {22, 51, 94}, {13, 28, 56}, {92, 196, 255},
     {{{0.114, 0.306, 0.537}, {0.086, 0.200, 0.369}, {0.051, 0.110, 0.220}}}},
    {VyraProductPalette::deepIndigo, "deepIndigo", {36, 52, 122}, {24, 35, 86}, {13, 20, 51}, {124, 164, 255},
     {{{0.141, 0.204, 0.478}, {0.094, 0.137, 0.337}, {0.051, 0.078, 0.200}}}},
    {VyraProductPalette::deepAbyss, "deepAbyss", {31, 74, 92}, {21, 52, 69}, {12, 31, 43}, {102, 217, 239},
     {{{0.122, 0.290, 0.361}, {0.082, 0.204, 0.271}, {0.047, 0.122, 0.169}}}},
    {VyraProductPalette::deepCoral, "deepCoral", {110, 31, 99}, {71, 22, 69}, {36, 11, 38}, {244, 114, 208},
     {{{0.431, 0.122, 0.388}, {0.278, 0.086, 0.271}, {0.141, 0.043, 0.149}}}},
    {VyraProductPalette::deepCyan, "deepCyan", {13, 86, 104}, {11, 58, 74}, {7, 32, 43}, {56, 232, 255},
     {{{0.051, 0.337, 0.408}, {0.043, 0.227, 0.290}, {0.027, 0.125, 0.169}}}},
};

// There is no bounds check, so the value must be a declared palette; a number cast to the enum
// from outside could read past the table.
const PaletteRow& rowOf(VyraProductPalette palette) { return kPalettes[static_cast<std::size_t>(palette)]; }

VyraColor colorOf(const Rgb8& rgb) { return VyraColor::rgb8(rgb.r, rgb.g, rgb.b); }

}  // namespace

std::string_view rawValue(VyraProductPalette palette) { return rowOf(palette).raw; }

// The tag is not read, it only takes part in choosing the overload. An empty or unknown name
// matches no row and gives nullopt, so the caller decides on the fallback.
std::optional<VyraProductPalette> fromRawValue(host::Tag<VyraProductPalette>, std::string_view raw) {
    for (const auto& row : kPalettes) {
        if (row.raw == raw) return row.palette;
    }
    return std::nullopt;
}

// Built at compile time from the table, so the list keeps the table's order. The size 9 is written
// out here and in the header: a tenth row would be left out of the list until both are raised.
const std::array<VyraProductPalette, 9>& allCases(host::Tag<VyraProductPalette>) {
    static constexpr std::array<VyraProductPalette, 9> cases = [] {
        std::array<VyraProductPalette, 9> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = kPalettes[i].palette;
        return out;
    }();
    return cases;
}

VyraGroundStops groundStops(VyraProductPalette palette) {
    const auto& row = rowOf(palette);
    return {colorOf(row.topLeft), colorOf(row.middle), colorOf(row.bottomRight)};
}

std::array<VyraRgbStop, 3> rgbStops(VyraProductPalette palette) { return rowOf(palette).stops; }

VyraColor accentColor(VyraProductPalette palette) { return colorOf(rowOf(palette).accent); }

}  // namespace vyra
