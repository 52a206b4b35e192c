#pragma once
// Whether a carved JPEG's picture holds together, at a small part of a decoder's cost. The check
// reads the tables and the frame and walks every scan's entropy-coded data through the Huffman
// decoder, sequential and progressive alike, without computing a single pixel: every block must
// be made of valid codes, every restart interval must hold exactly the MCUs the frame calls for
// and end exactly where its data end, and the restart markers must come in turn. A fragment of
// another file anywhere in the data breaks one of these. Files of a kind the check does not read
// (arithmetic coding, lossless, a height given only after the scan) are decoded whole.

#include <cstdint>
#include <span>

namespace pelorin::JPEGScanCheck {

// `bytes` run from the SOI to the EOI.
bool holdsTogether(std::span<const std::uint8_t> bytes);

}  // namespace pelorin::JPEGScanCheck
