#pragma once
// Decodes a Zstandard frame piece by piece, keeping nothing of what it decodes, so that a walk over
// the frame's blocks learns which of them really are blocks of this frame: a compressed block that
// decodes, and at the frame's end a checksum or stated content size that matches, are proof that no
// raw bytes of a block header can give.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pelorin {

class ZstandardFrameDecoder {
public:
    ZstandardFrameDecoder();
    ~ZstandardFrameDecoder();
    ZstandardFrameDecoder(const ZstandardFrameDecoder&) = delete;
    ZstandardFrameDecoder& operator=(const ZstandardFrameDecoder&) = delete;

    enum class Outcome {
        decoded,   // every byte fed so far decodes
        finished,  // the frame is complete, and its checksum and content size (where stated) match
        broken,    // the bytes are no continuation of the frame
        refused,   // the frame asks for more memory than is given to one check (a window over 128 MiB)
    };

    // The frame's next bytes, from its magic number on.
    Outcome feed(std::span<const std::uint8_t> bytes);

private:
    struct Context;
    std::unique_ptr<Context> context_;
    std::vector<std::uint8_t> output_;
};

}  // namespace pelorin
