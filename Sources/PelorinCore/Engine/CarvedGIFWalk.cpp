#include <array>

#include "PelorinCore/Engine/CarveChainMemo.hpp"
#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedStreamWalks.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t screenDescriptorEnd = 13;  // "GIF89a" and the logical screen descriptor
constexpr std::int64_t imageDescriptor = 10;
constexpr std::uint8_t extensionIntroducer = 0x21;
constexpr std::uint8_t imageSeparator = 0x2C;
constexpr std::uint8_t trailer = 0x3B;
constexpr int largestCodeWidth = 12;
constexpr int dictionarySize = 1 << largestCodeWidth;

std::int64_t colourTableLength(std::uint8_t packed) {
    return (packed & 0x80) != 0 ? 3 * (std::int64_t{2} << (packed & 0x07)) : 0;
}

std::int64_t le16(CarvedByteCursor& cursor, std::int64_t at) {
    const auto low = cursor.at(at);
    const auto high = cursor.at(at + 1);
    return low && high ? *low | *high << 8 : -1;
}

// Past the sub-blocks from `at` and their terminator; nothing when they run out of bytes. A chain
// of sub-blocks goes the same way from the same sub-block, so a walk that reaches one an earlier
// walk stood on goes on from where that one stopped: at the terminator, or at the last sub-block
// whose size could be read.
std::optional<std::int64_t> pastSubBlocks(const Walk& walk, CarvedByteCursor& cursor, std::int64_t at) {
    constexpr auto chain = CarveChainMemo::Chain::gifSubBlocks;
    const auto absolute = [&](std::int64_t offset) { return walk.start + static_cast<std::uint64_t>(offset); };
    CarveChainMemo::Trail trail(walk.reads.chains(), chain);
    std::int64_t node = at;
    for (;;) {
        // Where that walk went on from its own stop in turn, a later walk left a stop there too.
        while (const auto known = trail.goOnFrom(absolute(at), absolute(cursor.limit()))) {
            at = static_cast<std::int64_t>(known->at - walk.start);
        }
        const auto size = cursor.at(at);
        if (size) {
            trail.pass(absolute(at));
            node = at;
        }
        if (!size || *size == 0) trail.stop({.at = absolute(node)});
        if (!size) return std::nullopt;
        if (*size == 0) return at + 1;
        at += 1 + *size;
    }
}

struct ImageData {
    // Past the image's sub-blocks and their terminator, when the data decode whole.
    std::optional<std::int64_t> end;
    // Past the last sub-block whose codes all decoded: a cut image keeps that much. Nothing of it
    // is vouched for, since runs of zeros, say, decode as well as the image did.
    std::int64_t decodedUpTo = 0;
};

// Follows an image's LZW codes through its sub-blocks from `at` (the minimum code size): the
// codes must all be defined, give exactly `pixels` pixels and end with the end code.
ImageData imageData(CarvedByteCursor& cursor, std::int64_t at, std::int64_t pixels) {
    ImageData data{std::nullopt, at};
    const auto minimum = cursor.at(at);
    if (!minimum || *minimum < 1 || *minimum > 8) return data;
    const int clear = 1 << *minimum;
    const int end = clear + 1;
    std::array<std::int64_t, dictionarySize> lengths{};  // of the string each code stands for
    lengths.fill(1);
    int next = end + 1;
    int width = *minimum + 1;
    int previous = -1;
    std::int64_t decoded = 0;
    bool ended = false;
    std::uint32_t bits = 0;
    int bitCount = 0;
    data.decodedUpTo = at + 1;
    for (at += 1;;) {
        const auto size = cursor.at(at);
        if (!size) return data;
        if (*size == 0) break;
        for (std::int64_t i = 1; i <= *size && !ended; ++i) {
            const auto byte = cursor.at(at + i);
            if (!byte) return data;
            bits |= static_cast<std::uint32_t>(*byte) << bitCount;
            bitCount += 8;
            while (bitCount >= width && !ended) {
                const int code = static_cast<int>(bits & ((1U << width) - 1));
                bits >>= width;
                bitCount -= width;
                if (code == clear) {
                    next = end + 1;
                    width = *minimum + 1;
                    previous = -1;
                    continue;
                }
                if (code == end) {
                    ended = true;
                    break;
                }
                if (previous < 0) {
                    if (code >= clear) return data;
                    decoded += 1;
                } else {
                    if (code > next || (code == next && next >= dictionarySize)) return data;
                    decoded += code == next ? lengths[static_cast<std::size_t>(previous)] + 1
                                            : lengths[static_cast<std::size_t>(code)];
                    if (next < dictionarySize) {
                        lengths[static_cast<std::size_t>(next)] = lengths[static_cast<std::size_t>(previous)] + 1;
                        ++next;
                        if (next == 1 << width && width < largestCodeWidth) ++width;
                    }
                }
                if (decoded > pixels) return data;
                previous = code;
            }
        }
        // An end code before every pixel is there was read in bytes that are no longer the image's.
        if (ended && decoded != pixels) return data;
        if (!ended) data.decodedUpTo = at + 1 + *size;
        at += 1 + *size;
    }
    if (ended && decoded == pixels) data.end = at + 1;
    return data;
}

}  // namespace

// The screen descriptor and its colour table, then extensions and images up to the trailer. Every
// image's data must decode to its size; an extension's sub-blocks are vouched for by what follows.
std::optional<StructureEnd> walkGIF(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const auto packed = cursor.at(10);
    if (!packed) return std::nullopt;
    std::int64_t at = screenDescriptorEnd + colourTableLength(*packed);
    const auto firstBlock = cursor.at(at);
    if (!firstBlock || (*firstBlock != extensionIntroducer && *firstBlock != imageSeparator)) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, at, false};

    std::int64_t vouched = at;
    for (;;) {
        const auto block = cursor.at(at);
        if (block == trailer) return StructureEnd{at + 1, at + 1, true};
        std::optional<std::int64_t> next;
        if (block == extensionIntroducer) {
            next = pastSubBlocks(walk, cursor, at + 2);
        } else if (block == imageSeparator) {
            const auto imagePacked = cursor.at(at + imageDescriptor - 1);
            const std::int64_t width = le16(cursor, at + 5);
            const std::int64_t height = le16(cursor, at + 7);
            if (!imagePacked || width < 0 || height < 0) return StructureEnd{at, vouched, false};
            const auto data = imageData(cursor, at + imageDescriptor + colourTableLength(*imagePacked), width * height);
            if (!data.end) return StructureEnd{data.decodedUpTo, vouched, false};
            next = vouched = *data.end;
        }
        // Anything else where a block should begin: the picture was cut there, or before, in an
        // extension.
        if (!next) return StructureEnd{at, vouched, false};
        at = *next;
    }
}

}  // namespace pelorin::CarvedStreamWalks
