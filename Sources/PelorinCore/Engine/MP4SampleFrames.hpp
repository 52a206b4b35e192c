#pragma once
// Whether a grafted index's samples are the recording's frames, where the frames tell by themselves.
// DV frames have one size per video standard, and a DV decoder reads a frame of one standard out of
// a sample sized for another without a complaint: the index of a camera of the other standard (NTSC
// frames, PAL index) makes a file that decodes, every frame but the first torn. Each DV frame begins
// with the header block of its first sequence, so the recording's own frame size can be measured.

#include <cstdint>
#include <optional>
#include <span>

namespace pelorin::mediarepair {

struct DVFrameMismatch {
    std::uint64_t sampleSize = 0;
    std::uint64_t frameSize = 0;  // 0: no DV frame begins where the index's first sample does
};

// The first DV track of the rebuilt file whose samples are not the size of the recording's frames;
// nothing when they are, when no track is DV, or when the recording holds too little to tell.
std::optional<DVFrameMismatch> mismatchedDVFrames(std::span<const std::uint8_t> rebuilt);

}  // namespace pelorin::mediarepair
