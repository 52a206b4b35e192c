#pragma once
// A small LZFSE writer for the decoder's tests: no encoder exists on the build machines, so the
// tests build their streams here from an explicit parse of the data.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lzfsetest {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view text);

// One step of a parse: `literalLength` bytes copied from the input, then `matchLength` bytes
// repeated from `distance` bytes back (0 repeats the previous distance).
struct Step {
    std::uint32_t literalLength;
    std::uint32_t matchLength;
    std::uint32_t distance;
};

// A greedy parse that finds repeats by plain search; long runs are split to the format's limits.
std::vector<Step> greedyParse(std::span<const std::uint8_t> data);

enum class HeaderLayout { compact, full };

Bytes rawBlock(std::span<const std::uint8_t> data);
Bytes lzvnBlock(std::uint32_t rawSize, std::span<const std::uint8_t> payload);
Bytes fseBlock(std::span<const std::uint8_t> data, const std::vector<Step>& parse,
               HeaderLayout layout = HeaderLayout::compact);
Bytes endOfStream();

Bytes concat(std::initializer_list<Bytes> parts);

}  // namespace lzfsetest
