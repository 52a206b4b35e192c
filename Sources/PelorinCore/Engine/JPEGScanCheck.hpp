#pragma once
// Whether a carved JPEG's picture holds together, at a small part of a decoder's cost. A camera's
// photo is one sequential Huffman-coded scan; for such a file the check reads the tables and the
// frame, walks the whole entropy-coded segment (every FF byte must be a stuffed zero or the next
// restart marker in turn, and the restart markers must be as many as the frame's MCUs call for),
// and Huffman-decodes the first MCUs and, where restart markers cut the scan, its last interval,
// which must end exactly at the end of the image. Any other kind of JPEG (progressive, arithmetic
// coded, several scans) is decoded whole.

#include <cstdint>
#include <span>

namespace pelorin::JPEGScanCheck {

// `bytes` run from the SOI to the EOI.
bool holdsTogether(std::span<const std::uint8_t> bytes);

}  // namespace pelorin::JPEGScanCheck
