#include <algorithm>
#include <bit>

#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedFLACFrame.hpp"
#include "PelorinCore/Engine/CarvedStreamWalks.hpp"
#include "PelorinCore/Engine/FormatChecksums.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t signature = 4;
constexpr std::int64_t blockHeader = 4;
constexpr std::int64_t streamInfoLength = 34;
constexpr std::uint8_t invalidBlockType = 127;
constexpr int mostBlocks = 1024;
constexpr std::int64_t longestFrameHeader = 16;
// A frame no longer than this when the stream information does not bound it.
constexpr std::int64_t longestUnstatedFrame = 16 * 1'048'576;

struct StreamInfo {
    std::int64_t smallestFrame = 0;  // 0: not stated
    std::int64_t largestFrame = 0;
    std::uint64_t totalSamples = 0;  // 0: not stated
    std::int64_t channels = 0;
    std::int64_t bitsPerSample = 0;

    // The longest a frame of `blockSize` samples can be: every channel stored verbatim, with the
    // extra bit of a side channel, behind the longest headers.
    std::int64_t longestFrame(std::int64_t blockSize) const {
        constexpr std::int64_t headersAndChecksums = longestFrameHeader + 2;
        return headersAndChecksums + channels * (1 + ((bitsPerSample + 1) * blockSize + 7) / 8);
    }
};

struct FrameHeader {
    std::int64_t length = 0;
    std::uint64_t number = 0;  // of the frame, or of its first sample when the block size varies
    bool variable = false;
    std::int64_t blockSize = 0;
    int channelAssignment = 0;
    int bitsPerSample = 0;  // 0: as the stream information states
};

constexpr int sampleSizes[] = {0, 8, 12, 0, 16, 20, 24, 32};

// The frame header at `at`: sync code, no reserved values, a sound coded number and CRC-8.
std::optional<FrameHeader> frameHeaderAt(CarvedByteCursor& cursor, std::int64_t at) {
    std::uint8_t h[longestFrameHeader] = {};
    for (std::int64_t i = 0; i < 5; ++i) {
        const auto byte = cursor.at(at + i);
        if (!byte) return std::nullopt;
        h[i] = *byte;
    }
    if (h[0] != 0xFF || (h[1] & 0xFE) != 0xF8) return std::nullopt;
    const int sizeCode = h[2] >> 4;
    const int rateCode = h[2] & 0x0F;
    if (sizeCode == 0 || rateCode == 0x0F || (h[3] >> 4) > 10 || (h[3] & 0x01) != 0 || ((h[3] >> 1) & 7) == 3) {
        return std::nullopt;
    }
    // The frame or sample number, coded like UTF-8 in up to seven bytes.
    const int numberLength = h[4] < 0x80 ? 1 : h[4] >= 0xFE ? 7 : std::countl_one(h[4]);
    if (numberLength == 1 && h[4] >= 0x80) return std::nullopt;
    std::uint64_t number = numberLength == 1 ? h[4] : (h[4] & (0x7FU >> numberLength));
    std::int64_t length = 4 + numberLength;
    const std::int64_t extra = (sizeCode == 6 ? 1 : sizeCode == 7 ? 2 : 0) + (rateCode == 12 ? 1 : rateCode >= 13 ? 2 : 0);
    for (std::int64_t i = 5; i < length + extra + 1; ++i) {
        const auto byte = cursor.at(at + i);
        if (!byte) return std::nullopt;
        h[i] = *byte;
    }
    for (int i = 1; i < numberLength; ++i) {
        const std::uint8_t byte = h[4 + i];
        if ((byte & 0xC0) != 0x80) return std::nullopt;
        number = number << 6 | (byte & 0x3F);
    }
    std::int64_t blockSize = 0;
    if (sizeCode == 1) {
        blockSize = 192;
    } else if (sizeCode <= 5) {
        blockSize = 576 << (sizeCode - 2);
    } else if (sizeCode == 6) {
        blockSize = h[length] + 1;
    } else if (sizeCode == 7) {
        blockSize = (h[length] << 8 | h[length + 1]) + 1;
    } else {
        blockSize = 256 << (sizeCode - 8);
    }
    length += extra;
    if (FormatChecksums::flacCRC8({h, static_cast<std::size_t>(length)}) != h[length]) return std::nullopt;
    const bool variable = (h[1] & 0x01) != 0;
    return FrameHeader{length + 1, number, variable, blockSize, h[3] >> 4, sampleSizes[(h[3] >> 1) & 7]};
}

// Whether `next` is the frame that follows `frame`.
bool follows(const FrameHeader& frame, const FrameHeader& next) {
    if (frame.variable != next.variable) return false;
    return frame.variable ? next.number == frame.number + static_cast<std::uint64_t>(frame.blockSize)
                          : next.number == frame.number + 1;
}

}  // namespace

// The metadata blocks from STREAMINFO on, then the frames: each ends where its CRC-16 comes out
// and the next frame's header (with its CRC-8 and the next number) begins. The last one, where the
// stream information's sample count is reached, or the one nothing follows in a stream written
// where its encoder could not go back to note that count (a pipe), ends where its own bits do.
std::optional<StructureEnd> walkFLAC(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const auto head = cursor.bytes(signature, blockHeader + streamInfoLength);
    if (!head || ((*head)[0] & 0x7F) != 0 || (*head)[1] != 0 || (*head)[2] != 0 || (*head)[3] != streamInfoLength) {
        return std::nullopt;
    }
    const auto& b = *head;
    const std::int64_t smallestBlock = b[4] << 8 | b[5];
    const std::int64_t largestBlock = b[6] << 8 | b[7];
    const std::int64_t sampleRate = b[14] << 12 | b[15] << 4 | b[16] >> 4;
    if (smallestBlock < 16 || largestBlock < smallestBlock || sampleRate == 0) return std::nullopt;
    StreamInfo info{b[8] << 16 | b[9] << 8 | b[10], b[11] << 16 | b[12] << 8 | b[13],
                    (static_cast<std::uint64_t>(b[17] & 0x0F) << 32) |
                        static_cast<std::uint64_t>(b[18]) << 24 | static_cast<std::uint64_t>(b[19]) << 16 |
                        static_cast<std::uint64_t>(b[20]) << 8 | b[21],
                    ((b[16] >> 1) & 7) + 1, ((b[16] & 1) << 4 | b[17] >> 4) + 1};
    if (walk.headerOnly) return StructureEnd{walk.limit, signature + blockHeader + streamInfoLength, false};

    // The metadata blocks, up to the one marked last. Each block's content is vouched for by the
    // header behind it, the last one's by the first frame.
    std::int64_t at = signature;
    std::int64_t lastContent = at;
    for (int blocks = 0;; ++blocks) {
        const auto header = cursor.bytes(at, blockHeader);
        if (!header || blocks >= mostBlocks || ((*header)[0] & 0x7F) == invalidBlockType) {
            return StructureEnd{at, lastContent, false};
        }
        const std::int64_t length = (*header)[1] << 16 | (*header)[2] << 8 | (*header)[3];
        lastContent = at + blockHeader;
        if (lastContent + length > walk.limit) return StructureEnd{walk.limit, lastContent, false};
        at = lastContent + length;
        if (((*header)[0] & 0x80) != 0) break;
    }

    const std::int64_t longestFrame = info.largestFrame > 0 ? info.largestFrame : longestUnstatedFrame;
    std::uint64_t samples = 0;
    auto frame = frameHeaderAt(cursor, at);
    if (!frame) return StructureEnd{at, lastContent, false};
    for (;;) {
        samples += static_cast<std::uint64_t>(frame->blockSize);
        const bool last = info.totalSamples != 0 && samples >= info.totalSamples;
        const std::int64_t longest = std::min(longestFrame, info.longestFrame(frame->blockSize));
        const std::int64_t shortest = std::max<std::int64_t>(frame->length + 2, info.smallestFrame);
        std::optional<FrameHeader> next;
        std::int64_t end = 0;
        std::uint16_t crc = 0;
        for (std::int64_t p = at; p < at + longest && !last && !end; ++p) {
            const auto byte = cursor.at(p);
            if (!byte) break;
            crc = FormatChecksums::flacCRC16(crc, *byte);
            if (crc != 0 || p + 1 - at < shortest) continue;
            if ((next = frameHeaderAt(cursor, p + 1)) && follows(*frame, *next)) end = p + 1;
        }
        if (!end && (last || info.totalSamples == 0)) {
            const CarvedFLACFrame::Shape shape{frame->length, frame->blockSize, frame->channelAssignment,
                                               frame->bitsPerSample != 0 ? frame->bitsPerSample
                                                                         : static_cast<int>(info.bitsPerSample)};
            end = CarvedFLACFrame::frameEnd(cursor, at, shape, longest).value_or(0);
            next.reset();
        }
        if (!end) return StructureEnd{at, at, false};  // the frame was cut
        at = end;
        if (!next) return StructureEnd{at, at, true};
        frame = next;
    }
}

}  // namespace pelorin::CarvedStreamWalks
