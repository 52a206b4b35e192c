#include <array>
#include <iterator>
#include <vector>

#include "PelorinCore/Engine/CarvedFormatWalks.hpp"

namespace pelorin::CarvedFormatWalks {
namespace {

constexpr std::int64_t tagHeaderLength = 10;
constexpr std::int64_t tagFooterLength = 10;
constexpr std::int64_t frameHeaderLength = 4;
constexpr std::int64_t walkPiece = 262'144;
// An ID3v1 tag: "TAG" and 125 bytes of fields after the last frame.
constexpr std::int64_t trailingTagLength = 128;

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

// The length of the frame whose header starts `h`, or 0 when the bytes are no frame header.
std::int64_t frameLength(const std::uint8_t* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
    const int version = (h[1] >> 3) & 3;
    const int layer = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (version == reserved || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    const bool padded = (h[2] & 2) != 0;
    const std::size_t table = version == mpeg1 ? static_cast<std::size_t>(3 - layer) : (layer == layer1 ? 3 : 4);
    const std::int64_t bitsPerSecond = bitrates[table][static_cast<std::size_t>(bitrateIndex)] * 1000LL;
    const int rateDivisor = version == mpeg1 ? 1 : version == mpeg2 ? 2 : 4;
    const std::int64_t sampleRate = mpeg1SampleRates[static_cast<std::size_t>(rateIndex)] / rateDivisor;
    if (layer == layer1) return (12 * bitsPerSecond / sampleRate + (padded ? 1 : 0)) * 4;
    const std::int64_t samplesPerEighth = layer == layer3 && version != mpeg1 ? 72 : 144;
    return samplesPerEighth * bitsPerSecond / sampleRate + (padded ? 1 : 0);
}

// The tag's whole length from its header, when the header is sound: a known version, no flag the
// version does not define, and a size whose bytes keep their top bit clear.
std::optional<std::int64_t> tagLength(const std::vector<std::uint8_t>& h) {
    if (std::ssize(h) < tagHeaderLength || h[0] != 'I' || h[1] != 'D' || h[2] != '3') return std::nullopt;
    const std::uint8_t major = h[3];
    if (major < 2 || major > 4 || h[4] == 0xFF) return std::nullopt;
    const std::uint8_t definedFlags = major == 2 ? 0xC0 : major == 3 ? 0xE0 : 0xF0;
    if ((h[5] & ~definedFlags) != 0) return std::nullopt;
    std::int64_t size = 0;
    for (std::size_t i = 6; i < static_cast<std::size_t>(tagHeaderLength); ++i) {
        if (h[i] & 0x80) return std::nullopt;
        size = size << 7 | h[i];
    }
    const bool hasFooter = major == 4 && (h[5] & 0x10) != 0;
    return tagHeaderLength + size + (hasFooter ? tagFooterLength : 0);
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
    bool cutByLimit = true;  // until a byte that is no frame shows where the audio ends
    while (position + frameHeaderLength <= limit) {
        const auto piece = reads.view(start + static_cast<std::uint64_t>(position),
                                      std::min(walkPiece, limit - position), scratch);
        const auto n = static_cast<std::int64_t>(piece.size());
        if (n < frameHeaderLength) break;
        std::int64_t at = 0;
        bool ended = false;
        while (!ended && at + frameHeaderLength <= n) {
            const std::int64_t length = frameLength(piece.data() + at);
            ended = length == 0 || position + at + length > limit;
            cutByLimit = length != 0;
            if (!ended) {
                at += length;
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
    return MPEGAudioEnd{tagged ? position + trailingTagLength : position, !cutByLimit};
}

}  // namespace pelorin::CarvedFormatWalks
