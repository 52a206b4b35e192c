#include <algorithm>
#include <vector>

#include "PelorinCore/Engine/CarvedFormatWalks.hpp"

namespace pelorin::CarvedFormatWalks {
namespace {

constexpr std::int64_t piece = 262'144;
constexpr std::int64_t cluster = 4096;

bool isZero(std::uint8_t byte) { return byte == 0; }
bool isNotZero(std::uint8_t byte) { return byte != 0; }

}  // namespace

// Outside a run of zeros, a run of a cluster's worth that begins at or after `i` holds the byte a
// cluster less one further on: where that byte is not zero, none begins before it, and the search
// leaps past it. So data with a zero byte here and there (sensor data, compressed streams) are
// looked at about once a cluster, not byte by byte.
std::optional<std::int64_t> findZeroFill(const CarveSourceReads& reads, std::uint64_t start, std::int64_t count) {
    std::vector<std::uint8_t> scratch;
    std::optional<std::int64_t> run;  // where the zeros up to the current byte began
    for (std::int64_t at = 0; at < count;) {
        const std::int64_t wanted = std::min(piece, count - at);
        const auto bytes = reads.view(start + static_cast<std::uint64_t>(at), wanted, scratch);
        if (bytes.empty()) return std::nullopt;
        const auto n = std::ssize(bytes);
        for (std::int64_t i = 0; i < n;) {
            if (!run) {
                const std::int64_t probe = i + cluster - 1;
                if (probe < n && bytes[static_cast<std::size_t>(probe)] != 0) {
                    i = probe + 1;
                    continue;
                }
                // The probe's zeros may begin before it; else (near the piece's end) the next zero.
                const auto from = bytes.begin() + i;
                const auto zero = probe < n ? std::find_if(std::make_reverse_iterator(bytes.begin() + probe + 1),
                                                           std::make_reverse_iterator(from), isNotZero)
                                                  .base()
                                            : std::find_if(from, bytes.end(), isZero);
                if (zero == bytes.end()) break;
                i = zero - bytes.begin();
                run = at + i;
            }
            i = std::find_if(bytes.begin() + i, bytes.end(), isNotZero) - bytes.begin();
            if (at + i - *run >= cluster) return run;
            if (i < n) run.reset();
        }
        if (n < wanted) return std::nullopt;  // a read came up short
        at += wanted;
    }
    return std::nullopt;
}

}  // namespace pelorin::CarvedFormatWalks
