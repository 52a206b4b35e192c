#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <iterator>
#include <vector>

#include "PelorinCore/Engine/CarvedFormatWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedFormatWalks {
namespace {

constexpr std::int64_t tagHeaderLength = 10;
constexpr std::int64_t tagFooterLength = 10;
constexpr std::int64_t frameHeaderLength = 4;
constexpr std::int64_t walkPiece = 262'144;
// An ID3v1 tag: "TAG" and 125 bytes of fields after the last frame.
constexpr std::int64_t trailingTagLength = 128;
// A Xing, Info or VBRI header lies within the first few dozen bytes of the first frame.
constexpr std::int64_t infoFrameProbe = 64;
// The tag's frames are read this far for its stated length; pictures may fill the rest.
constexpr std::int64_t tagReadLimit = 262'144;
// Taggers round the length they state, and a walk counts the encoder's padding as audio.
constexpr std::int64_t statedLengthTolerance = 500;

enum Version { reserved = 1, mpeg2 = 2, mpeg1 = 3 };  // 0 is MPEG 2.5
enum Layer { layer3 = 1, layer2 = 2, layer1 = 3 };

// Kilobits per second by bitrate index; index 0 (free format) and 15 are not walked.
constexpr std::array<std::array<int, 15>, 5> bitrates{{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1, layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1, layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1, layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2 and 2.5, layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2 and 2.5, layers II and III
}};
constexpr std::array<int, 3> mpeg1SampleRates{44100, 48000, 32000};

struct FrameHeader {
    std::int64_t length = 0;
    std::int64_t samples = 0;  // per channel, in this frame
    std::int64_t sampleRate = 0;
    int version = 0;
    int layer = 0;
    bool mono = false;
};

// The frame whose header starts `h`; nothing when the bytes are no frame header.
std::optional<FrameHeader> frameHeader(const std::uint8_t* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
    const int version = (h[1] >> 3) & 3;
    const int layer = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (version == reserved || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
        return std::nullopt;
    }
    const bool padded = (h[2] & 2) != 0;
    const std::size_t table = version == mpeg1 ? static_cast<std::size_t>(3 - layer) : (layer == layer1 ? 3 : 4);
    const std::int64_t bitsPerSecond = bitrates[table][static_cast<std::size_t>(bitrateIndex)] * 1000LL;
    const int rateDivisor = version == mpeg1 ? 1 : version == mpeg2 ? 2 : 4;
    const std::int64_t sampleRate = mpeg1SampleRates[static_cast<std::size_t>(rateIndex)] / rateDivisor;
    FrameHeader frame{0, 0, sampleRate, version, layer, (h[3] >> 6) == 3};
    if (layer == layer1) {
        frame.length = (12 * bitsPerSecond / sampleRate + (padded ? 1 : 0)) * 4;
        frame.samples = 384;
        return frame;
    }
    const bool halfFrames = layer == layer3 && version != mpeg1;
    frame.length = (halfFrames ? 72 : 144) * bitsPerSecond / sampleRate + (padded ? 1 : 0);
    frame.samples = halfFrames ? 576 : 1152;
    return frame;
}

// Frames of one stream keep the version, layer and sampling rate of its first frame.
bool sameStream(const FrameHeader& first, const FrameHeader& frame) {
    return frame.version == first.version && frame.layer == first.layer && frame.sampleRate == first.sampleRate;
}

// A sync-safe number: seven bits in each of four bytes; nothing when a byte's top bit is set.
std::optional<std::int64_t> syncSafe(std::span<const std::uint8_t> bytes) {
    std::int64_t value = 0;
    for (const std::uint8_t byte : bytes.first(4)) {
        if (byte & 0x80) return std::nullopt;
        value = value << 7 | byte;
    }
    return value;
}

// The tag's whole length from its header, when the header is sound: a known version, no flag the
// version does not define, and a size whose bytes keep their top bit clear.
std::optional<std::int64_t> tagLength(const std::vector<std::uint8_t>& h) {
    if (std::ssize(h) < tagHeaderLength || h[0] != 'I' || h[1] != 'D' || h[2] != '3') return std::nullopt;
    const std::uint8_t major = h[3];
    if (major < 2 || major > 4 || h[4] == 0xFF) return std::nullopt;
    const std::uint8_t definedFlags = major == 2 ? 0xC0 : major == 3 ? 0xE0 : 0xF0;
    if ((h[5] & ~definedFlags) != 0) return std::nullopt;
    const auto size = syncSafe(std::span(h).subspan(6, 4));
    if (!size) return std::nullopt;
    const bool hasFooter = major == 4 && (h[5] & 0x10) != 0;
    return tagHeaderLength + *size + (hasFooter ? tagFooterLength : 0);
}

// The number of frames a Xing, Info or VBRI header in the first frame of layer III audio states.
// Encoders differ on whether it counts that frame itself.
std::optional<std::int64_t> statedFrameCount(const CarveSourceReads& reads, std::uint64_t at,
                                             const FrameHeader& first) {
    if (first.layer != layer3) return std::nullopt;
    const auto bytes = reads.readBytes(at, std::min<std::int64_t>(first.length, infoFrameProbe));
    if (!bytes) return std::nullopt;
    const auto has = [&](std::int64_t offset, std::string_view name, std::int64_t needed) {
        return offset + needed <= std::ssize(*bytes) &&
               std::equal(name.begin(), name.end(), bytes->begin() + static_cast<std::ptrdiff_t>(offset));
    };
    const std::int64_t sideInformation = first.version == mpeg1 ? (first.mono ? 17 : 32) : (first.mono ? 9 : 17);
    const std::int64_t xing = frameHeaderLength + sideInformation;
    if (has(xing, "Xing", 12) || has(xing, "Info", 12)) {
        constexpr std::int64_t framesFieldPresent = 1;
        if ((RawSourceReader::readUInt32BE(*bytes, xing + 4) & framesFieldPresent) == 0) return std::nullopt;
        return RawSourceReader::readUInt32BE(*bytes, xing + 8);
    }
    constexpr std::int64_t vbri = frameHeaderLength + 32;
    if (has(vbri, "VBRI", 18)) return RawSourceReader::readUInt32BE(*bytes, vbri + 14);
    return std::nullopt;
}

std::int64_t uint32BE(std::span<const std::uint8_t> bytes, std::size_t at) {
    return RawSourceReader::readUInt32BE(bytes, static_cast<std::int64_t>(at));
}

// The decimal number in an ID3 text frame's body, whatever its encoding: the digits, with the
// zero bytes of UTF-16 and its byte-order mark passed over.
std::optional<std::int64_t> textNumber(std::span<const std::uint8_t> text) {
    constexpr int longestNumber = 12;
    std::int64_t value = 0;
    int digits = 0;
    for (const std::uint8_t c : text) {
        if (c == 0x00 || c == 0xFF || c == 0xFE) continue;
        if (c < '0' || c > '9' || digits == longestNumber) break;
        value = value * 10 + (c - '0');
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
}

// The length in milliseconds an ID3v2 tag's TLEN frame states; nothing without one, or when the
// tag is unsynchronised, or the frame compressed or encrypted.
std::optional<std::int64_t> statedMilliseconds(std::span<const std::uint8_t> tag) {
    const std::uint8_t major = tag[3];
    const std::uint8_t flags = tag[5];
    if (flags & 0x80) return std::nullopt;
    std::size_t at = static_cast<std::size_t>(tagHeaderLength);
    if ((flags & 0x40) != 0 && major >= 3) {
        if (at + 4 > tag.size()) return std::nullopt;
        const auto extended =
            major == 3 ? std::optional<std::int64_t>(uint32BE(tag, at) + 4) : syncSafe(tag.subspan(at, 4));
        if (!extended) return std::nullopt;
        at += static_cast<std::size_t>(*extended);
    }
    const std::size_t headerLength = major == 2 ? 6 : 10;
    const std::string_view wanted = major == 2 ? "TLE" : "TLEN";
    while (at + headerLength <= tag.size() && tag[at] != 0) {
        const auto stored = major == 2   ? std::optional<std::int64_t>(uint32BE(tag, at + 2) & 0xFF'FFFF)
                            : major == 3 ? std::optional<std::int64_t>(uint32BE(tag, at + 4))
                                         : syncSafe(tag.subspan(at + 4, 4));
        const std::size_t body = at + headerLength;
        if (!stored || static_cast<std::uint64_t>(*stored) > tag.size() - body) return std::nullopt;
        const auto size = static_cast<std::size_t>(*stored);
        if (std::equal(wanted.begin(), wanted.end(), tag.begin() + static_cast<std::ptrdiff_t>(at))) {
            const std::uint8_t frameFlags = major == 2 ? 0 : tag[at + 9];
            const bool hidden = major == 3 ? (frameFlags & 0xC0) != 0 : (frameFlags & 0x0E) != 0;
            if (hidden || size < 2) return std::nullopt;
            return textNumber(tag.subspan(body + 1, size - 1));
        }
        at = body + size;
    }
    return std::nullopt;
}

}  // namespace

std::optional<MPEGAudioEnd> walkMPEGAudio(const CarveSourceReads& reads, std::uint64_t start, std::int64_t limit) {
    const auto header = reads.readBytes(start, std::min(tagHeaderLength, limit));
    if (!header) return std::nullopt;
    const auto tag = tagLength(*header);
    if (!tag) return std::nullopt;

    std::vector<std::uint8_t> scratch;
    std::int64_t position = *tag;
    std::int64_t frames = 0;
    std::int64_t samples = 0;
    std::optional<FrameHeader> first;
    std::int64_t lastFrame = 0;
    bool cutByLimit = true;  // until a byte that is no frame shows where the audio ends
    while (position + frameHeaderLength <= limit) {
        const auto piece = reads.view(start + static_cast<std::uint64_t>(position),
                                      std::min(walkPiece, limit - position), scratch);
        const auto n = static_cast<std::int64_t>(piece.size());
        if (n < frameHeaderLength) break;
        std::int64_t at = 0;
        bool ended = false;
        while (!ended && at + frameHeaderLength <= n) {
            auto frame = frameHeader(piece.data() + at);
            if (frame && first && !sameStream(*first, *frame)) frame.reset();
            ended = !frame || position + at + frame->length > limit;
            cutByLimit = frame.has_value();
            if (!ended) {
                if (!first) first = frame;
                lastFrame = position + at;
                at += frame->length;
                samples += frame->samples;
                ++frames;
            }
        }
        position += at;
        if (ended) break;
    }
    if (frames == 0) return std::nullopt;
    const auto trailer = reads.readBytes(start + static_cast<std::uint64_t>(position), 3);
    const bool tagged = trailer && trailer->size() == 3 && (*trailer)[0] == 'T' && (*trailer)[1] == 'A' &&
                        (*trailer)[2] == 'G' && position + trailingTagLength <= limit;

    // Frames lost at the end leave no mark in the frames before them; only the length the file
    // states for itself tells a whole file from one cut after a frame.
    bool shortOfStatedLength = false;
    bool countReached = false;
    if (const auto count = statedFrameCount(reads, start + static_cast<std::uint64_t>(*tag), *first)) {
        shortOfStatedLength = frames < *count;
        countReached = frames == *count || frames == *count + 1;
    }
    const auto tagBytes = reads.readBytes(start, std::min({*tag, limit, tagReadLimit}));
    if (const auto stated = tagBytes ? statedMilliseconds(*tagBytes) : std::nullopt) {
        const std::int64_t walked = samples * 1000 / first->sampleRate;
        shortOfStatedLength = shortOfStatedLength || walked + statedLengthTolerance < *stated;
    }
    // Each frame but the last is vouched for by the header behind it; the last one only by a
    // trailing tag, or by the frame count the file states.
    const std::int64_t length = tagged ? position + trailingTagLength : position;
    return MPEGAudioEnd{length, !cutByLimit, shortOfStatedLength, tagged || countReached ? length : lastFrame};
}

}  // namespace pelorin::CarvedFormatWalks
