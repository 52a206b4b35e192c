// A carved photo from its start to its end marker, checked by its scans (tables, frame, restart
// markers and progressive refinements all come from the bytes).
#include <cstdint>
#include <span>

#include "PelorinCore/Engine/JPEGScanCheck.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pelorin::JPEGScanCheck::holdsTogether(std::span<const std::uint8_t>(data, size));
    return 0;
}
