#include <algorithm>
#include <vector>

#include "PelorinCore/Engine/CarvedFormatWalks.hpp"

namespace pelorin::CarvedFormatWalks {
namespace {

constexpr std::int64_t piece = 262'144;
constexpr std::int64_t cluster = 4096;

}  // namespace

std::optional<std::int64_t> findZeroFill(const CarveSourceReads& reads, std::uint64_t start, std::int64_t count) {
    std::vector<std::uint8_t> scratch;
    std::optional<std::int64_t> run;  // where the zeros up to the current byte began
    for (std::int64_t at = 0; at < count;) {
        const std::int64_t wanted = std::min(piece, count - at);
        const auto bytes = reads.view(start + static_cast<std::uint64_t>(at), wanted, scratch);
        if (bytes.empty()) return std::nullopt;
        for (auto byte = bytes.begin(); byte != bytes.end();) {
            if (*byte != 0) {
                run.reset();
                byte = std::find(byte, bytes.end(), std::uint8_t{0});
                continue;
            }
            if (!run) run = at + (byte - bytes.begin());
            byte = std::find_if(byte, bytes.end(), [](std::uint8_t b) { return b != 0; });
            if (at + (byte - bytes.begin()) - *run >= cluster) return run;
        }
        if (std::ssize(bytes) < wanted) return std::nullopt;  // a read came up short
        at += wanted;
    }
    return std::nullopt;
}

}  // namespace pelorin::CarvedFormatWalks
