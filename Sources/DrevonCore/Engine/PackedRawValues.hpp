#pragma once
// What an ATA attribute's 48-bit raw value means. Many drives pack vendor data beside the counter
// (an average beside the spin-up time, a second counter in the high words of the reallocation
// counts and of the command time-outs, a running time in the high bytes of the power-on and head
// flying hours, the lowest and highest temperature beside the current one), so the raw value as a
// whole is a number the drive never meant.

#include <cstdint>
#include <string>
#include <string_view>

namespace drevon {

// The counter an attribute keeps in its raw value on the drive named `modelName`: the low 16 bits
// of the spin-up time and of the reallocated sector and reallocation event counts, the low 16 bits
// of the command time-outs on the families that keep three counters there (Seagate's), the low 32
// bits of the power-on and head flying hours, the whole value otherwise.
std::uint64_t packedRawCount(std::int64_t attributeID, std::uint64_t raw, std::string_view modelName);

// The raw value as a row shows it: the counter above, or for the temperatures the current reading
// with the lowest and highest when the drive keeps them ("32 (Min/Max 21/45)").
std::string packedRawText(std::int64_t attributeID, std::uint64_t raw, std::string_view modelName);

}  // namespace drevon
