#pragma once
// Whether a JPEG decodes whole and cleanly with the system's JPEG library, every coding process it
// knows included (arithmetic coding, lossless and 12-bit photos among them): no error and not a
// single warning of corrupt data from the start of image to its end.

#include <cstdint>
#include <span>

namespace pelorin::JPEGDecoding {

// False also for a photo whose decoding would need more memory than a check is worth.
bool decodesCleanly(std::span<const std::uint8_t> bytes);

}  // namespace pelorin::JPEGDecoding
