#pragma once
// Where a FLAC frame ends, by its own bits: the subframe of each channel (constant, verbatim,
// fixed or linear prediction, and their Rice-coded residuals) read to its last bit, the padding to
// the byte, and the frame's CRC-16, which must come out behind them. Nothing follows a stream's
// last frame to show where it ends, and a CRC-16 comes out at one place in 65,536 by chance: the
// subframes name the one place.

#include <cstdint>
#include <optional>

#include "PelorinCore/Engine/CarvedByteCursor.hpp"

namespace pelorin::CarvedFLACFrame {

// What a frame's header says of the frame behind it.
struct Shape {
    std::int64_t headerLength = 0;  // its CRC-8 included
    std::int64_t blockSize = 0;
    int channelAssignment = 0;  // 0 to 7: that many channels less one; 8 to 10: a side channel
    int bitsPerSample = 0;
};

// The end of the frame at `at`, less than `longest` bytes from it; nothing when its bits do not
// make the subframes its header states, or its CRC-16 does not check out behind them.
std::optional<std::int64_t> frameEnd(CarvedByteCursor& cursor, std::int64_t at, const Shape& shape,
                                     std::int64_t longest);

}  // namespace pelorin::CarvedFLACFrame
