#include "PelorinCore/Engine/MP4SampleFrames.hpp"

#include <algorithm>
#include <string_view>

#include "PelorinCore/Engine/MP4IndexBoxes.hpp"
#include "PelorinCore/Engine/MediaRepairEngine.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::mediarepair {

namespace {

using Span = std::span<const std::uint8_t>;

constexpr std::size_t difSequence = 150 * 80;  // blocks of 80 bytes
// A sample description's format follows the table's version, flags and count and the entry's size.
constexpr std::size_t formatInDescriptions = 12;

std::uint64_t read32(Span bytes, std::size_t at) {
    return RawSourceReader::readUInt32BE(bytes, static_cast<std::int64_t>(at));
}

// A sequence's header block: section type 0, block 0; the sequence number and channel follow.
bool headerBlockAt(Span bytes, std::size_t at) {
    return at + 3 <= bytes.size() && (bytes[at] & 0xE0) == 0 && bytes[at + 2] == 0;
}
int sequenceOf(Span bytes, std::size_t at) { return bytes[at + 1] >> 4; }
int channelOf(Span bytes, std::size_t at) { return bytes[at + 1] & 0x0F; }

// The header block of a frame's first sequence.
bool beginsFrame(Span bytes, std::size_t at) { return headerBlockAt(bytes, at) && sequenceOf(bytes, at) == 0; }

// The frame's length by its own sequences, numbered from 0 in each channel: it ends where the next
// frame begins or something else than its next sequence follows (the sound's samples, between
// chunks). Nothing when the bytes end first.
std::optional<std::uint64_t> frameSizeAt(Span bytes, std::size_t start) {
    int expected = 0;
    int channel = channelOf(bytes, start);
    std::size_t at = start;
    for (; at + 3 <= bytes.size(); at += difSequence) {
        if (!headerBlockAt(bytes, at)) break;
        const int sequence = sequenceOf(bytes, at);
        if (at != start && sequence == 0 && bytes[at + 1] == bytes[start + 1]) break;
        if (sequence == 0 && channelOf(bytes, at) != channel) {
            channel = channelOf(bytes, at);
            expected = 0;
        }
        if (sequence != expected) break;
        ++expected;
    }
    if (at + 3 > bytes.size()) return std::nullopt;
    return at - start;
}

struct Samples {
    std::uint64_t size = 0;
    std::uint64_t firstOffset = 0;
};

// The size of a DV track's samples and where its first one lies; nothing for other tracks.
std::optional<Samples> dvSamples(Span track) {
    const auto table = below(track, {"mdia", "minf", "stbl"});
    if (!table) return std::nullopt;
    const auto descriptions = child(table->content, "stsd");
    if (!descriptions || descriptions->content.size() < formatInDescriptions + 4) return std::nullopt;
    const std::string_view format(reinterpret_cast<const char*>(descriptions->content.data() + formatInDescriptions), 4);
    if (!format.starts_with("dv")) return std::nullopt;
    const auto sizes = child(table->content, "stsz");
    if (!sizes || sizes->content.size() < 12) return std::nullopt;
    Samples samples{read32(sizes->content, 4), 0};
    if (samples.size == 0) {
        if (sizes->content.size() < 16 || read32(sizes->content, 8) == 0) return std::nullopt;
        samples.size = read32(sizes->content, 12);
    }
    if (const auto offsets = child(table->content, "stco"); offsets && offsets->content.size() >= 12) {
        samples.firstOffset = read32(offsets->content, 8);
    } else if (const auto wide = child(table->content, "co64"); wide && wide->content.size() >= 16) {
        samples.firstOffset = RawSourceReader::readUInt64BE(wide->content, 8);
    } else {
        return std::nullopt;
    }
    return samples;
}

}  // namespace

std::optional<DVFrameMismatch> mismatchedDVFrames(Span rebuilt) {
    const auto boxes = MediaRepairEngine::inspectMP4Boxes(rebuilt);
    const auto index = std::find_if(boxes.begin(), boxes.end(), [](const auto& box) { return box.type == "moov"; });
    if (index == boxes.end()) return std::nullopt;
    const auto header = readBoxHeader(rebuilt, static_cast<std::size_t>(index->offset));
    if (!header || static_cast<std::uint64_t>(index->size) < header->length) return std::nullopt;
    const Span content = rebuilt.subspan(static_cast<std::size_t>(index->offset) + header->length,
                                         static_cast<std::size_t>(index->size) - header->length);
    std::optional<DVFrameMismatch> mismatch;
    forEachBox(content, [&](const BoxView& box) {
        if (mismatch || box.type != "trak") return;
        const auto samples = dvSamples(box.content);
        if (!samples || samples->firstOffset >= rebuilt.size()) return;
        const auto start = static_cast<std::size_t>(samples->firstOffset);
        if (!beginsFrame(rebuilt, start)) {
            mismatch = DVFrameMismatch{samples->size, 0};
            return;
        }
        const auto frame = frameSizeAt(rebuilt, start);
        if (frame && *frame != samples->size) mismatch = DVFrameMismatch{samples->size, *frame};
    });
    return mismatch;
}

}  // namespace pelorin::mediarepair
