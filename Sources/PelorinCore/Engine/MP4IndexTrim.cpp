#include "PelorinCore/Engine/MP4IndexTrim.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "PelorinCore/Engine/BigEndianWriter.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::mediarepair {
namespace {

constexpr std::size_t boxHeaderSize = 8;
constexpr std::size_t fullBoxHeader = 4;  // version and flags
constexpr std::array<std::string_view, 6> containerTypes{"moov", "trak", "mdia", "minf", "stbl", "edts"};

std::uint64_t read32(const Bytes& bytes, std::size_t at) {
    return RawSourceReader::readUInt32BE(bytes, static_cast<std::int64_t>(at));
}
std::uint64_t read64(const Bytes& bytes, std::size_t at) {
    return RawSourceReader::readUInt64BE(bytes, static_cast<std::int64_t>(at));
}

// One box of the index: a container's children, or a leaf's content after its header.
struct Box {
    std::string type;
    Bytes content;
    std::vector<Box> children;
    bool container = false;

    Box* child(std::string_view wanted) {
        const auto found = std::find_if(children.begin(), children.end(), [&](const Box& b) { return b.type == wanted; });
        return found == children.end() ? nullptr : &*found;
    }
    // The first box down the path of container types, then the leaf.
    Box* below(std::initializer_list<std::string_view> path) {
        Box* box = this;
        for (const auto type : path) {
            if (box == nullptr) return nullptr;
            box = box->child(type);
        }
        return box;
    }
};

std::optional<std::vector<Box>> parseBoxes(std::span<const std::uint8_t> bytes) {
    std::vector<Box> boxes;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < boxHeaderSize) return std::nullopt;
        const std::size_t size = RawSourceReader::readUInt32BE(bytes, static_cast<std::int64_t>(at));
        if (size < boxHeaderSize || size > bytes.size() - at) return std::nullopt;  // also the 64-bit form
        Box box;
        box.type.assign(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        const auto inside = bytes.subspan(at + boxHeaderSize, size - boxHeaderSize);
        box.container = std::find(containerTypes.begin(), containerTypes.end(), box.type) != containerTypes.end();
        if (box.container) {
            auto children = parseBoxes(inside);
            if (!children) return std::nullopt;
            box.children = std::move(*children);
        } else {
            box.content.assign(inside.begin(), inside.end());
        }
        boxes.push_back(std::move(box));
        at += size;
    }
    return boxes;
}

void writeBoxes(const std::vector<Box>& boxes, Bytes& out) {
    for (const Box& box : boxes) {
        const std::size_t start = out.size();
        BigEndianWriter::append(out, std::uint32_t{0});
        out.insert(out.end(), box.type.begin(), box.type.end());
        if (box.container) {
            writeBoxes(box.children, out);
        } else {
            out.insert(out.end(), box.content.begin(), box.content.end());
        }
        BigEndianWriter::writeUInt32BE(out, start, static_cast<std::uint32_t>(out.size() - start));
    }
}

// A table box: version and flags, an entry count, then `count` entries of `width` bytes from `first`.
struct Table {
    Box* box = nullptr;
    std::size_t first = 0;
    std::size_t width = 0;
    std::uint64_t count = 0;

    static std::optional<Table> of(Box* box, std::size_t width, std::size_t countAt = fullBoxHeader) {
        if (box == nullptr || box->content.size() < countAt + 4) return std::nullopt;
        Table table{box, countAt + 4, width, read32(box->content, countAt)};
        if ((box->content.size() - table.first) / width < table.count) return std::nullopt;
        return table;
    }
    std::uint64_t field(std::uint64_t entry, std::size_t offset, bool wide = false) const {
        const std::size_t at = first + static_cast<std::size_t>(entry) * width + offset;
        return wide ? read64(box->content, at) : read32(box->content, at);
    }
    void cut(std::uint64_t entries, std::size_t countAt = fullBoxHeader) {
        box->content.resize(first + static_cast<std::size_t>(entries) * width);
        BigEndianWriter::writeUInt32BE(box->content, countAt, static_cast<std::uint32_t>(entries));
        count = entries;
    }
};

// Cuts a table of (count, value) runs to `samples`; returns the sum of count × value kept.
std::uint64_t cutRuns(Table& runs, std::uint64_t samples) {
    std::uint64_t seen = 0;
    std::uint64_t total = 0;
    std::uint64_t entry = 0;
    for (; entry < runs.count && seen < samples; ++entry) {
        const std::uint64_t count = std::min(runs.field(entry, 0), samples - seen);
        BigEndianWriter::writeUInt32BE(runs.box->content, runs.first + static_cast<std::size_t>(entry) * 8,
                                       static_cast<std::uint32_t>(count));
        seen += count;
        total += count * runs.field(entry, 4);
    }
    runs.cut(entry);
    return total;
}

// Where a full box keeps its duration: after the times (and, for a track header, the track
// number), 32 or 64 bits wide by version.
void writeDuration(Box& box, std::size_t afterTimes32, std::size_t afterTimes64, std::uint64_t duration) {
    const bool wide = !box.content.empty() && box.content[0] == 1;
    const std::size_t at = wide ? afterTimes64 : afterTimes32;
    if (box.content.size() < at + (wide ? 8 : 4)) return;
    if (wide) {
        BigEndianWriter::writeUInt64BE(box.content, at, duration);
    } else {
        BigEndianWriter::writeUInt32BE(box.content, at, static_cast<std::uint32_t>(std::min<std::uint64_t>(duration, 0xFFFF'FFFF)));
    }
}

std::optional<std::uint64_t> timescale(const Box* box, std::size_t at32, std::size_t at64) {
    if (box == nullptr || box->content.empty()) return std::nullopt;
    const std::size_t at = box->content[0] == 1 ? at64 : at32;
    if (box->content.size() < at + 4) return std::nullopt;
    const auto scale = read32(box->content, at);
    if (scale == 0) return std::nullopt;
    return scale;
}

struct TrackCut {
    std::uint64_t kept = 0;
    std::uint64_t indexed = 0;
    std::uint64_t movieDuration = 0;
};

// Clamps the edits so they end with the track.
void cutEdits(Box& track, std::uint64_t movieDuration) {
    Box* list = track.below({"edts", "elst"});
    if (list == nullptr || list->content.empty()) return;
    const bool wide = list->content[0] == 1;
    const auto edits = Table::of(list, wide ? 20 : 12);
    if (!edits) return;
    std::uint64_t left = movieDuration;
    for (std::uint64_t i = 0; i < edits->count; ++i) {
        const std::uint64_t duration = std::min(edits->field(i, 0, wide), left);
        const std::size_t at = edits->first + static_cast<std::size_t>(i) * edits->width;
        if (wide) {
            BigEndianWriter::writeUInt64BE(list->content, at, duration);
        } else {
            BigEndianWriter::writeUInt32BE(list->content, at, static_cast<std::uint32_t>(duration));
        }
        left -= duration;
    }
}

std::optional<TrackCut> cutTrack(Box& track, std::uint64_t payloadEnd, std::uint64_t movieScale) {
    Box* sampleTable = track.below({"mdia", "minf", "stbl"});
    if (sampleTable == nullptr) return std::nullopt;
    Box* sizesBox = sampleTable->child("stsz");
    if (sizesBox == nullptr || sizesBox->content.size() < 12) return std::nullopt;
    const std::uint64_t fixedSize = read32(sizesBox->content, 4);
    auto sizes = Table::of(sizesBox, 4, 8);
    if (!sizes && fixedSize == 0) return std::nullopt;
    const std::uint64_t sampleCount = read32(sizesBox->content, 8);
    const bool wideOffsets = sampleTable->child("co64") != nullptr;
    auto offsets = Table::of(sampleTable->child(wideOffsets ? "co64" : "stco"), wideOffsets ? 8 : 4);
    auto chunks = Table::of(sampleTable->child("stsc"), 12);
    auto times = Table::of(sampleTable->child("stts"), 8);
    if (!offsets || !chunks || !times) return std::nullopt;

    // The samples, chunk by chunk, as long as their bytes lie inside the payload.
    std::uint64_t sample = 0;
    std::uint64_t keptChunks = 0;
    std::uint64_t inLastChunk = 0;
    std::uint64_t run = 0;
    bool ended = false;
    for (std::uint64_t chunk = 1; chunk <= offsets->count && sample < sampleCount && !ended; ++chunk) {
        while (run + 1 < chunks->count && chunks->field(run + 1, 0) <= chunk) ++run;
        const std::uint64_t perChunk = chunks->count > 0 ? chunks->field(run, 4) : 0;
        std::uint64_t position = offsets->field(chunk - 1, 0, wideOffsets);
        std::uint64_t inChunk = 0;
        for (; inChunk < perChunk && sample < sampleCount; ++inChunk, ++sample) {
            const std::uint64_t size = fixedSize != 0 ? fixedSize : sizes->field(sample, 0);
            if (position > payloadEnd || size > payloadEnd - position) {
                ended = true;
                break;
            }
            position += size;
        }
        if (inChunk > 0) {
            keptChunks = chunk;
            inLastChunk = inChunk;
        }
    }
    TrackCut cut{sample, sampleCount, 0};
    const auto mediaScale = timescale(track.below({"mdia", "mdhd"}), 12, 20);
    if (sample < sampleCount) {
        if (fixedSize == 0) {
            sizes->cut(sample, 8);
        } else {
            BigEndianWriter::writeUInt32BE(sizesBox->content, 8, static_cast<std::uint32_t>(sample));
        }
        offsets->cut(keptChunks);
        std::uint64_t runs = 0;
        while (runs < chunks->count && chunks->field(runs, 0) <= keptChunks) ++runs;
        chunks->cut(runs);
        if (keptChunks > 0 && inLastChunk != chunks->field(runs - 1, 4)) {
            // The last chunk keeps fewer samples than its run gives: it gets a run of its own.
            const std::uint64_t description = chunks->field(runs - 1, 8);
            if (chunks->field(runs - 1, 0) == keptChunks) chunks->cut(runs - 1);
            for (const std::uint64_t value : {keptChunks, inLastChunk, description}) {
                BigEndianWriter::append(chunks->box->content, static_cast<std::uint32_t>(value));
            }
            chunks->cut(chunks->count + 1);
        }
        if (auto offsetsInTime = Table::of(sampleTable->child("ctts"), 8)) cutRuns(*offsetsInTime, sample);
        if (auto sync = Table::of(sampleTable->child("stss"), 4)) {
            std::uint64_t keep = 0;
            while (keep < sync->count && sync->field(keep, 0) <= sample) ++keep;
            sync->cut(keep);
        }
        if (Box* dependencies = sampleTable->child("sdtp");
            dependencies != nullptr && dependencies->content.size() >= fullBoxHeader + sample) {
            dependencies->content.resize(fullBoxHeader + static_cast<std::size_t>(sample));
        }
    }
    const std::uint64_t mediaDuration = cutRuns(*times, sample);
    if (mediaScale) cut.movieDuration = mediaDuration * movieScale / *mediaScale;
    if (sample < sampleCount) {
        if (Box* media = track.below({"mdia", "mdhd"})) writeDuration(*media, 16, 24, mediaDuration);
        if (Box* header = track.child("tkhd")) writeDuration(*header, 20, 28, cut.movieDuration);
        cutEdits(track, cut.movieDuration);
    }
    return cut;
}

}  // namespace

std::optional<IndexTrim> trimIndexToPayload(Bytes& moov, std::uint64_t payloadEnd) {
    auto boxes = parseBoxes(moov);
    if (!boxes || boxes->size() != 1 || boxes->front().type != "moov") return std::nullopt;
    Box& index = boxes->front();
    Box* movieHeader = index.child("mvhd");
    const auto movieScale = timescale(movieHeader, 12, 20);
    if (!movieScale) return std::nullopt;

    IndexTrim trim;
    std::uint64_t longest = 0;
    for (Box& track : index.children) {
        if (track.type != "trak") continue;
        const auto cut = cutTrack(track, payloadEnd, *movieScale);
        if (!cut) return std::nullopt;
        trim.keptSamples += static_cast<std::int64_t>(cut->kept);
        trim.indexedSamples += static_cast<std::int64_t>(cut->indexed);
        longest = std::max(longest, cut->movieDuration);
    }
    trim.seconds = static_cast<double>(longest) / static_cast<double>(*movieScale);
    if (trim.keptSamples == trim.indexedSamples) return trim;
    writeDuration(*movieHeader, 16, 24, longest);
    Bytes out;
    writeBoxes(*boxes, out);
    moov = std::move(out);
    return trim;
}

}  // namespace pelorin::mediarepair
