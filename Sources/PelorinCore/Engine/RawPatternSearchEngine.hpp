#pragma once
// Finds every occurrence of a short phrase or byte sequence in the raw bytes of a disk, partition or
// disk image, without any file system. The source is streamed in chunks of 4 MiB that overlap, so
// a hit across a chunk boundary is still found, and exactly once. Stateless.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PelorinCore/Models/RawPatternMatch.hpp"
#include "PelorinCore/Models/RawSearchMode.hpp"

namespace pelorin::RawPatternSearchEngine {

// Searches from `startOffset` to the end of the source, or `maxLength` bytes when given and above 0,
// and stops after `maxMatches` hits. `sourceFD` (when not negative) is read with positioned reads and
// left open; otherwise `sourcePath` is opened read-only and closed again. Unreadable areas are skipped.
// `shouldCancel` is asked once per chunk; cancelling returns the hits found so far. Each hit is also
// handed to `onMatchFound` as it is found. Both callbacks run on the calling thread.
// Throws RawPatternSearchError for an empty or malformed query, FileCarvingError when the source
// cannot be opened.
std::vector<RawPatternMatch> search(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                    std::string_view query, RawSearchMode mode, std::uint64_t startOffset,
                                    std::optional<std::uint64_t> maxLength, std::int64_t contextBytes,
                                    std::int64_t maxMatches, const std::function<bool()>& shouldCancel,
                                    const std::function<void(const RawPatternMatch&)>& onMatchFound);

// "FF D8 FF E0", "ffd8ffe0", "0xFF,0xD8,0xFF,0xE0" and "FF:D8-FF:E0" all give the same four bytes;
// absent for an empty text, an odd number of digits or anything that is not a hexadecimal digit.
std::optional<std::vector<std::uint8_t>> parseHexPattern(std::string_view text);

}  // namespace pelorin::RawPatternSearchEngine
