/*
 * Cuts a `moov` index to the samples whose bytes end within the payload and writes the box anew.
 * Tracks are read through views, their tables are copied into leaves, and only the copies are
 * edited. A leaf remembers where its content lay, so once the leaves are sorted by address
 * writeBox can walk the old tree, put new contents in place and recompute the enclosing sizes. The
 * input buffer must therefore stay as it is until the writing is done; it is replaced in the last
 * step.
 */
#include "PelorinCore/Engine/MP4IndexTrim.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "PelorinCore/Engine/BigEndianWriter.hpp"
#include "PelorinCore/Engine/MP4BoxHeader.hpp"
#include "PelorinCore/Engine/MP4IndexBoxes.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::mediarepair {
namespace {

constexpr std::size_t fullBoxHeader = 4;  // version and flags

using Span = std::span<const std::uint8_t>;

std::uint64_t read32(Span bytes, std::size_t at) {
    return RawSourceReader::readUInt32BE(bytes, static_cast<std::int64_t>(at));
}
std::uint64_t read64(Span bytes, std::size_t at) {
    return RawSourceReader::readUInt64BE(bytes, static_cast<std::int64_t>(at));
}

// A box whose content the cut may change: where the content lies in the index, and what it becomes.
struct Leaf {
    // Its address is the key by which writeBox recognises the box, so it must keep pointing into
    // the unchanged index.
    Span original;
    Bytes content;
};

std::optional<Leaf> leafOf(const std::optional<BoxView>& box) {
    if (!box) return std::nullopt;
    return Leaf{box->content, Bytes(box->content.begin(), box->content.end())};
}

// Null stands for an absent box, which Table::of turns into nothing. Tables keep this pointer, so
// work on them must end before moveInto empties the leaves.
Leaf* pointerTo(std::optional<Leaf>& leaf) { return leaf ? &*leaf : nullptr; }

// std::less gives pointers a total order, which the built-in comparison does not promise for
// unrelated ones.
bool before(const std::uint8_t* a, const std::uint8_t* b) { return std::less<const std::uint8_t*>()(a, b); }

// `box` written anew: a rewritten leaf with its new content, a box holding one with its children
// written anew, any other box as it was. `rewrites` are in the order they lie in the index.
void writeBox(const BoxView& box, const std::vector<Leaf>& rewrites, Bytes& out) {
    // The size is known only once the children are written, so a zero holds its place until the
    // end.
    const std::size_t start = out.size();
    BigEndianWriter::append(out, std::uint32_t{0});
    out.insert(out.end(), box.type.begin(), box.type.end());
    const auto* const begin = box.content.data();
    const auto* const end = begin + box.content.size();
    // The first rewrite from this box's content on: this box itself, one inside it, or one after it.
    const auto next = std::lower_bound(rewrites.begin(), rewrites.end(), begin, [](const Leaf& leaf, const auto* at) {
        return before(leaf.original.data(), at);
    });
    // lower_bound has ruled out rewrites that start before this content, so only the end is left
    // to check. For content at 100 to 200, a rewrite at 120 to 160 is held and one at 210 to 230
    // is not.
    const bool holdsOne = next != rewrites.end() && !before(end, next->original.data() + next->original.size());
    // Equal starts mean this very box: a child's content lies at least a header's length behind
    // its parent's.
    if (holdsOne && next->original.data() == begin) {
        out.insert(out.end(), next->content.begin(), next->content.end());
    } else if (holdsOne) {
        // The result can be ignored, because the lookups that led to the leaf already required
        // these children to fill the box exactly.
        forEachBox(box.content, [&](const BoxView& inner) { writeBox(inner, rewrites, out); });
    } else {
        out.insert(out.end(), box.content.begin(), box.content.end());
    }
    BigEndianWriter::writeUInt32BE(out, start, static_cast<std::uint32_t>(out.size() - start));
}

// A table: version and flags, an entry count, then `count` entries of `width` bytes from `first`.
struct Table {
    Leaf* leaf = nullptr;
    std::size_t first = 0;
    std::size_t width = 0;
    std::uint64_t count = 0;

    // `countAt` is 4 for a table whose count follows version and flags, and 8 for `stsz`, where
    // the fixed sample size comes first. Pass the same value to cut().
    static std::optional<Table> of(Leaf* leaf, std::size_t width, std::size_t countAt = fullBoxHeader) {
        if (leaf == nullptr || leaf->content.size() < countAt + 4) return std::nullopt;
        Table table{leaf, countAt + 4, width, read32(leaf->content, countAt)};
        // Dividing avoids the overflow that count times width could cause. With 24 bytes of
        // content, `first` 8 and width 8, two entries fit, so a count of 3 is refused. Spare bytes
        // behind the entries are accepted.
        if ((leaf->content.size() - table.first) / width < table.count) return std::nullopt;
        return table;
    }
    // Nothing is checked here: `entry` must be below `count`, and `offset` must leave room for the
    // 4 or 8 bytes read.
    std::uint64_t field(std::uint64_t entry, std::size_t offset, bool wide = false) const {
        const std::size_t at = first + static_cast<std::size_t>(entry) * width + offset;
        return wide ? read64(leaf->content, at) : read32(leaf->content, at);
    }
    // Sets the length and the stored count together. It also takes in an entry just appended to
    // the content, when called with the count plus one.
    void cut(std::uint64_t entries, std::size_t countAt = fullBoxHeader) {
        leaf->content.resize(first + static_cast<std::size_t>(entries) * width);
        BigEndianWriter::writeUInt32BE(leaf->content, countAt, static_cast<std::uint32_t>(entries));
        count = entries;
    }
};

// Cuts a table of (count, value) runs to `samples`; returns the sum of count × value kept.
std::uint64_t cutRuns(Table& runs, std::uint64_t samples) {
    std::uint64_t seen = 0;
    std::uint64_t total = 0;
    std::uint64_t entry = 0;
    for (; entry < runs.count && seen < samples; ++entry) {
        // Cutting the runs (10, 512) and (20, 256) to 15 samples leaves (10, 512) and (5, 256) and
        // returns 5120 + 1280 = 6400. With 0 samples the loop does not start, and the table ends
        // up empty.
        const std::uint64_t count = std::min(runs.field(entry, 0), samples - seen);
        BigEndianWriter::writeUInt32BE(runs.leaf->content, runs.first + static_cast<std::size_t>(entry) * 8,
                                       static_cast<std::uint32_t>(count));
        seen += count;
        total += count * runs.field(entry, 4);
    }
    runs.cut(entry);
    return total;
}

// Where a full box keeps its duration: after the times (and, for a track header, the track
// number), 32 or 64 bits wide by version.
void writeDuration(Leaf& box, std::size_t afterTimes32, std::size_t afterTimes64, std::uint64_t duration) {
    // Version 1 has the 64-bit times. Empty content counts as narrow here and is turned away by
    // the length check that follows.
    const bool wide = !box.content.empty() && box.content[0] == 1;
    const std::size_t at = wide ? afterTimes64 : afterTimes32;
    if (box.content.size() < at + (wide ? 8 : 4)) return;
    if (wide) {
        BigEndianWriter::writeUInt64BE(box.content, at, duration);
    } else {
        // A duration too large for 32 bits is held at the maximum instead of wrapping to a small
        // number.
        BigEndianWriter::writeUInt32BE(box.content, at, static_cast<std::uint32_t>(std::min<std::uint64_t>(duration, 0xFFFF'FFFF)));
    }
}

// The offsets skip version and flags and two times: 4 + 4 + 4 = 12 in the narrow form, 4 + 8 + 8 =
// 20 in the wide one. A scale of zero is refused because callers divide by the result.
std::optional<std::uint64_t> timescale(const std::optional<BoxView>& box, std::size_t at32, std::size_t at64) {
    if (!box || box->content.empty()) return std::nullopt;
    const std::size_t at = box->content[0] == 1 ? at64 : at32;
    if (box->content.size() < at + 4) return std::nullopt;
    const auto scale = read32(box->content, at);
    if (scale == 0) return std::nullopt;
    return scale;
}

struct TrackCut {
    std::uint64_t kept = 0;
    std::uint64_t indexed = 0;
    // In units of the movie's timescale; stays 0 when the track's own timescale cannot be read.
    std::uint64_t movieDuration = 0;
    std::uint64_t indexedEnd = 0;
    std::uint64_t largestSample = 0;
};

// Clamps the edits so they end with the track.
void cutEdits(Leaf& list, std::uint64_t movieDuration) {
    if (list.content.empty()) return;
    const bool wide = list.content[0] == 1;
    // An entry is a duration, a media time and a 4-byte rate: 8 + 8 + 4 or 4 + 4 + 4 bytes.
    const auto edits = Table::of(&list, wide ? 20 : 12);
    if (!edits) return;
    std::uint64_t left = movieDuration;
    for (std::uint64_t i = 0; i < edits->count; ++i) {
        // With 1000 units left, edits of 600, 600 and 100 become 600, 400 and 0. Used-up edits
        // stay in the list with no duration, so its count does not change.
        const std::uint64_t duration = std::min(edits->field(i, 0, wide), left);
        const std::size_t at = edits->first + static_cast<std::size_t>(i) * edits->width;
        if (wide) {
            BigEndianWriter::writeUInt64BE(list.content, at, duration);
        } else {
            BigEndianWriter::writeUInt32BE(list.content, at, static_cast<std::uint32_t>(duration));
        }
        left -= duration;
    }
}

// The boxes of one track that the cut reads and may rewrite.
struct TrackLeaves {
    std::optional<Leaf> sizes, offsets, chunks, times, timeOffsets, sync, dependencies, mediaHeader, trackHeader, edits;

    // Leaves that were read but not altered go along too; writeBox then puts the same bytes back.
    void moveInto(std::vector<Leaf>& rewrites) {
        for (auto* leaf : {&sizes, &offsets, &chunks, &times, &timeOffsets, &sync, &dependencies, &mediaHeader,
                           &trackHeader, &edits}) {
            if (*leaf) rewrites.push_back(std::move(**leaf));
        }
    }
};

// Cuts one track's tables to the samples inside the payload; the boxes it read go to `rewrites`.
std::optional<TrackCut> cutTrack(Span track, std::uint64_t payloadEnd, std::uint64_t movieScale,
                                 std::vector<Leaf>& rewrites) {
    const auto sampleTable = below(track, {"mdia", "minf", "stbl"});
    if (!sampleTable) return std::nullopt;
    const auto inTable = [&](std::string_view type) { return leafOf(child(sampleTable->content, type)); };
    TrackLeaves leaves;
    leaves.sizes = inTable("stsz");
    if (!leaves.sizes || leaves.sizes->content.size() < 12) return std::nullopt;
    const std::uint64_t fixedSize = read32(leaves.sizes->content, 4);
    auto sizes = Table::of(pointerTo(leaves.sizes), 4, 8);
    // With a fixed size the box holds no entries, so a failed table is expected there. Only
    // per-sample sizes need it.
    if (!sizes && fixedSize == 0) return std::nullopt;
    const std::uint64_t sampleCount = read32(leaves.sizes->content, 8);
    leaves.offsets = inTable("co64");
    const bool wideOffsets = leaves.offsets.has_value();
    if (!wideOffsets) leaves.offsets = inTable("stco");
    leaves.chunks = inTable("stsc");
    leaves.times = inTable("stts");
    auto offsets = Table::of(pointerTo(leaves.offsets), wideOffsets ? 8 : 4);
    auto chunks = Table::of(pointerTo(leaves.chunks), 12);
    auto times = Table::of(pointerTo(leaves.times), 8);
    if (!offsets || !chunks || !times) return std::nullopt;

    // The samples, chunk by chunk, as long as their bytes lie inside the payload.
    std::uint64_t sample = 0;
    // A chunk number counted from 1, as in `stsc`, so 0 means that no chunk is kept.
    std::uint64_t keptChunks = 0;
    std::uint64_t inLastChunk = 0;
    // Index of the `stsc` run in force. It only moves forward, since the loop visits chunks in
    // rising order.
    std::uint64_t run = 0;
    std::uint64_t indexedEnd = 0;
    std::uint64_t largestSample = 0;
    bool ended = false;
    for (std::uint64_t chunk = 1; chunk <= offsets->count && sample < sampleCount && !ended; ++chunk) {
        while (run + 1 < chunks->count && chunks->field(run + 1, 0) <= chunk) ++run;
        const std::uint64_t perChunk = chunks->count > 0 ? chunks->field(run, 4) : 0;
        std::uint64_t position = offsets->field(chunk - 1, 0, wideOffsets);
        std::uint64_t inChunk = 0;
        for (; inChunk < perChunk && sample < sampleCount; ++inChunk, ++sample) {
            const std::uint64_t size = fixedSize != 0 ? fixedSize : sizes->field(sample, 0);
            // Subtracting avoids overflow in position + size. With payloadEnd 1000 and position
            // 900, a size of 100 fits and 101 does not. The first sample that does not fit ends
            // the whole track, because the tables are cut only at their end.
            if (position > payloadEnd || size > payloadEnd - position) {
                ended = true;
                break;
            }
            position += size;
            // A maximum, because chunks need not lie in the file in the order of their numbers.
            indexedEnd = std::max(indexedEnd, position);
            largestSample = std::max(largestSample, size);
        }
        // A chunk whose first sample already falls outside is not kept.
        if (inChunk > 0) {
            keptChunks = chunk;
            inLastChunk = inChunk;
        }
    }
    TrackCut cut{sample, sampleCount, 0, indexedEnd, largestSample};
    const auto mediaHeader = below(track, {"mdia", "mdhd"});
    const auto mediaScale = timescale(mediaHeader, 12, 20);
    if (sample < sampleCount) {
        if (fixedSize == 0) {
            sizes->cut(sample, 8);
        } else {
            BigEndianWriter::writeUInt32BE(leaves.sizes->content, 8, static_cast<std::uint32_t>(sample));
        }
        offsets->cut(keptChunks);
        std::uint64_t runs = 0;
        while (runs < chunks->count && chunks->field(runs, 0) <= keptChunks) ++runs;
        chunks->cut(runs);
        // Take runs (1, 10, d) and (4, 5, d), as first chunk, samples per chunk and description.
        // Keeping 7 samples of chunk 3 leaves (1, 10, d) and adds (3, 7, d). Keeping 2 samples of
        // chunk 4 drops the second run first, since it starts at that very chunk, and adds (4, 2,
        // d).
        if (keptChunks > 0 && inLastChunk != chunks->field(runs - 1, 4)) {
            // The last chunk keeps fewer samples than its run gives: it gets a run of its own.
            const std::uint64_t description = chunks->field(runs - 1, 8);
            if (chunks->field(runs - 1, 0) == keptChunks) chunks->cut(runs - 1);
            for (const std::uint64_t value : {keptChunks, inLastChunk, description}) {
                BigEndianWriter::append(leaves.chunks->content, static_cast<std::uint32_t>(value));
            }
            chunks->cut(chunks->count + 1);
        }
        leaves.timeOffsets = inTable("ctts");
        // Only the shortening matters here; the sum of time offsets is not used.
        if (auto offsetsInTime = Table::of(pointerTo(leaves.timeOffsets), 8)) cutRuns(*offsetsInTime, sample);
        leaves.sync = inTable("stss");
        // Sync samples are numbered from 1, so with 15 samples kept, entry 15 stays and 16 goes.
        // This relies on the entries rising.
        if (auto sync = Table::of(pointerTo(leaves.sync), 4)) {
            std::uint64_t keep = 0;
            while (keep < sync->count && sync->field(keep, 0) <= sample) ++keep;
            sync->cut(keep);
        }
        // This box has no count, just one byte per sample after version and flags, so its length
        // alone is adjusted.
        leaves.dependencies = inTable("sdtp");
        if (auto& dependencies = leaves.dependencies;
            dependencies && dependencies->content.size() >= fullBoxHeader + sample) {
            dependencies->content.resize(fullBoxHeader + static_cast<std::size_t>(sample));
        }
    }
    // Runs for uncut tracks too, because the sum is where the duration comes from.
    const std::uint64_t mediaDuration = cutRuns(*times, sample);
    // Converts from media to movie units, rounding down: 90,000 at a media scale of 30,000 is 3
    // seconds, or 3000 at a movie scale of 1000.
    if (mediaScale) cut.movieDuration = mediaDuration * movieScale / *mediaScale;
    if (sample < sampleCount) {
        leaves.mediaHeader = leafOf(mediaHeader);
        // The media header counts in the track's own units, while the track header and the edits
        // below count in the movie's.
        if (leaves.mediaHeader) writeDuration(*leaves.mediaHeader, 16, 24, mediaDuration);
        leaves.trackHeader = leafOf(child(track, "tkhd"));
        if (leaves.trackHeader) writeDuration(*leaves.trackHeader, 20, 28, cut.movieDuration);
        leaves.edits = leafOf(below(track, {"edts", "elst"}));
        if (leaves.edits) cutEdits(*leaves.edits, cut.movieDuration);
    }
    leaves.moveInto(rewrites);
    return cut;
}

}  // namespace

std::optional<IndexTrim> trimIndexToPayload(Bytes& moov, std::uint64_t payloadEnd) {
    const auto header = readBoxHeader(moov, 0);
    // The buffer must be exactly one box, so a declared size of 0, meaning up to the end, is
    // refused as well.
    if (!header || header->size != moov.size() || header->size < header->length) return std::nullopt;
    const BoxView index{std::string_view(reinterpret_cast<const char*>(moov.data() + 4), 4),
                        Span(moov).subspan(header->length)};
    if (index.type != "moov") return std::nullopt;
    const auto movieScale = timescale(child(index.content, "mvhd"), 12, 20);
    if (!movieScale) return std::nullopt;

    IndexTrim trim;
    std::uint64_t longest = 0;
    std::vector<Leaf> rewrites;
    bool readable = true;
    // The visitor cannot stop the walk, so after a failed track the flag makes it pass over the
    // rest.
    forEachBox(index.content, [&](const BoxView& track) {
        if (!readable || track.type != "trak") return;
        const auto cut = cutTrack(track.content, payloadEnd, *movieScale, rewrites);
        if (!cut) {
            readable = false;
            return;
        }
        trim.keptSamples += static_cast<std::int64_t>(cut->kept);
        trim.indexedSamples += static_cast<std::int64_t>(cut->indexed);
        longest = std::max(longest, cut->movieDuration);
        trim.indexedEnd = std::max(trim.indexedEnd, cut->indexedEnd);
        trim.largestSample = std::max(trim.largestSample, cut->largestSample);
    });
    if (!readable) return std::nullopt;
    trim.seconds = static_cast<double>(longest) / static_cast<double>(*movieScale);
    // Nothing was lost, so the index stays byte for byte as it came and the leaves are dropped.
    if (trim.keptSamples == trim.indexedSamples) return trim;
    auto movieHeader = leafOf(child(index.content, "mvhd"));
    // The box surely exists here, since the movie's timescale was read from it.
    writeDuration(*movieHeader, 16, 24, longest);
    rewrites.push_back(std::move(*movieHeader));
    // Leaves were collected by kind within each track, but the binary search in writeBox needs
    // them by address.
    std::sort(rewrites.begin(), rewrites.end(),
              [](const Leaf& a, const Leaf& b) { return before(a.original.data(), b.original.data()); });
    Bytes out;
    out.reserve(moov.size());
    writeBox(index, rewrites, out);
    // From here on the leaves' original spans no longer point at live bytes and must not be read.
    moov = std::move(out);
    return trim;
}

}  // namespace pelorin::mediarepair
