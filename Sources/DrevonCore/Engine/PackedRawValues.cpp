#include "DrevonCore/Engine/PackedRawValues.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "HostPlatform/UnicodeText.hpp"

namespace drevon {
namespace {

int byteAt(std::uint64_t raw, int index) { return static_cast<int>((raw >> (8 * index)) & 0xFF); }

// The lowest and highest temperature in one of the layouts drives use: in the low bytes of the two
// high words, in the two bytes of the middle word, or in the two bytes after the current reading.
// A pair counts only when the rest of the value is empty and the pair brackets the current reading.
std::optional<std::pair<int, int>> temperatureRange(std::uint64_t raw) {
    struct Layout {
        int first, second;
        std::uint64_t rest;
    };
    static constexpr Layout layouts[] = {
        {2, 4, 0xFF00'FF00'0000}, {2, 3, 0xFFFF'0000'0000}, {1, 2, 0xFFFF'FF00'0000}};
    const int current = byteAt(raw, 0);
    for (const auto& layout : layouts) {
        const int low = std::min(byteAt(raw, layout.first), byteAt(raw, layout.second));
        const int high = std::max(byteAt(raw, layout.first), byteAt(raw, layout.second));
        if ((raw & layout.rest) == 0 && low > 0 && low <= current && current <= high) return std::pair{low, high};
    }
    return std::nullopt;
}

// Seagate's drives ("ST4000DM004-2CV104", "Seagate BarraCuda SSD") keep three time-out counters in
// ID 188; elsewhere its raw value is one counter, and its high words are part of the count.
bool packsCommandTimeouts(std::string_view modelName) {
    const auto model = host::lowercased(modelName);
    const bool seagateNumber = model.size() > 2 && model.starts_with("st") && model[2] >= '0' && model[2] <= '9';
    return seagateNumber || model.starts_with("seagate");
}

}  // namespace

std::uint64_t packedRawCount(std::int64_t attributeID, std::uint64_t raw, std::string_view modelName) {
    switch (attributeID) {
        case 3:
        case 5:
        case 196:
            return raw & 0xFFFF;
        case 188:
            return packsCommandTimeouts(modelName) ? raw & 0xFFFF : raw;
        case 9:
        case 240:
            return raw & 0xFFFF'FFFF;
        default:
            return raw;
    }
}

std::string packedRawText(std::int64_t attributeID, std::uint64_t raw, std::string_view modelName) {
    if (attributeID == 190 || attributeID == 194) {
        const int current = byteAt(raw, 0);
        if (const auto range = temperatureRange(raw)) {
            return fmt::format("{} (Min/Max {}/{})", current, range->first, range->second);
        }
        return std::to_string(current);
    }
    return std::to_string(packedRawCount(attributeID, raw, modelName));
}

}  // namespace drevon
