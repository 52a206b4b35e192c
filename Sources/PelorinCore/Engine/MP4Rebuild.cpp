/*
 * Assembles a recording from a damaged file's payload and a reference clip's index, laid out as
 * `ftyp`, `mdat`, `moov`. The payload is framed with a new header, and a copy of the index is
 * shifted to the payload's new start and then cut to what the payload holds. The order matters:
 * the length of the new `mdat` header settles the shift, and the cut needs offsets that already
 * point into the new file. If the reference has no `moov`, nothing is built.
 */
#include "PelorinCore/Engine/MP4Rebuild.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "PelorinCore/Engine/BigEndianWriter.hpp"
#include "PelorinCore/Engine/MP4BoxHeader.hpp"
#include "PelorinCore/Engine/MP4IndexTrim.hpp"
#include "PelorinCore/Engine/MediaRepairEngine.hpp"

namespace pelorin::mediarepair {

namespace {

using Box = MediaRepairEngine::MP4BoxInfo;

constexpr std::uint64_t plainHeaderSize = 8;
constexpr std::uint64_t largeHeaderSize = 16;

std::optional<Box> firstBox(const std::vector<Box>& boxes, std::string_view type) {
    const auto found = std::find_if(boxes.begin(), boxes.end(), [&](const Box& box) { return box.type == type; });
    if (found == boxes.end()) return std::nullopt;
    return *found;
}

std::string listing(const std::vector<Box>& boxes) {
    std::vector<std::string> parts;
    for (const auto& box : boxes) parts.push_back(fmt::format("{}({}B)", box.type, box.size));
    return fmt::format("{}", fmt::join(parts, ", "));
}

// Where the box's content begins: after the plain header, or after the 64-bit size.
std::size_t contentStart(const Bytes& file, const Box& box) {
    const auto offset = static_cast<std::size_t>(box.offset);
    const auto header = readBoxHeader(file, offset);
    // If the header cannot be read in full, 8 bytes are assumed. The clamp to the file's size
    // keeps the later subspan within bounds.
    return std::min(offset + (header ? header->length : plainHeaderSize), file.size());
}

// The box must lie wholly inside the file, because subspan does not check its arguments.
std::span<const std::uint8_t> boxBytes(const Bytes& file, const Box& box) {
    return std::span(file).subspan(static_cast<std::size_t>(box.offset), static_cast<std::size_t>(box.size));
}

// Appends the header of an `mdat` box holding `payloadLength` bytes; returns the header's length.
std::uint64_t appendMediaDataHeader(Bytes& out, std::uint64_t payloadLength, std::uint64_t largestPlainBox) {
    const auto type = asciiBytes("mdat");
    // The limit applies to the whole box, header included. A payload of 100 bytes gets the size
    // 108 and an 8-byte header; above the limit, the size field holds 1 and payload plus 16
    // follows the type as 64 bits.
    if (payloadLength + plainHeaderSize <= largestPlainBox) {
        BigEndianWriter::append(out, static_cast<std::uint32_t>(payloadLength + plainHeaderSize));
        out.insert(out.end(), type.begin(), type.end());
        return plainHeaderSize;
    }
    BigEndianWriter::append(out, std::uint32_t{1});
    out.insert(out.end(), type.begin(), type.end());
    BigEndianWriter::append(out, payloadLength + largeHeaderSize);
    return largeHeaderSize;
}

}  // namespace

std::optional<RebuiltRecording> rebuildTruncatedMP4(const Bytes& damaged, const Bytes& reference,
                                                    std::uint64_t largestPlainBox) {
    const auto damagedBoxes = MediaRepairEngine::inspectMP4Boxes(damaged);
    const auto referenceBoxes = MediaRepairEngine::inspectMP4Boxes(reference);
    const auto referenceIndex = firstBox(referenceBoxes, "moov");
    if (!referenceIndex) return std::nullopt;

    RebuiltRecording rebuilt;
    RepairedContent& content = rebuilt.content;
    content = RepairedContent{
        {},
        "Truncated MP4/MOV reconstructed with reference `moov` atom.",
        "Yarım kalan MP4/MOV referans `moov` atomuyla yeniden oluşturuldu.",
        {"Damaged atoms: " + listing(damagedBoxes), "Reference atoms: " + listing(referenceBoxes)}};
    Bytes& out = content.bytes;
    auto& notes = content.diagnostics;

    // The damaged file's own `ftyp` is preferred. If neither file has one, the output begins with
    // `mdat`.
    if (const auto header = firstBox(damagedBoxes, "ftyp")) {
        const auto bytes = boxBytes(damaged, *header);
        out.assign(bytes.begin(), bytes.end());
    } else if (const auto referenceHeader = firstBox(referenceBoxes, "ftyp")) {
        const auto bytes = boxBytes(reference, *referenceHeader);
        out.assign(bytes.begin(), bytes.end());
        notes.push_back("Grafted `ftyp` header from reference recording.");
    }

    // The payload is everything after the old box header, whatever length that header claimed.
    std::span<const std::uint8_t> payload(damaged);
    const auto mediaData = firstBox(damagedBoxes, "mdat");
    // Without an `mdat` box, the whole damaged file is the payload.
    if (mediaData) payload = payload.subspan(contentStart(damaged, *mediaData));
    // Taken before the header is appended, so it is where the new `mdat` box begins.
    const auto boxStart = static_cast<std::int64_t>(out.size());
    const auto headerSize = appendMediaDataHeader(out, payload.size(), largestPlainBox);
    out.insert(out.end(), payload.begin(), payload.end());
    notes.push_back(mediaData ? fmt::format("Re-framed truncated `mdat` payload ({} bytes).", payload.size())
                              : "Wrapped orphaned stream in fresh `mdat` box.");

    // The reference's chunk offsets point into its own payload; move them to where ours starts.
    const auto payloadStart = boxStart + static_cast<std::int64_t>(headerSize);
    const auto referenceData = firstBox(referenceBoxes, "mdat");
    // If the reference has no `mdat`, both starts are made equal, so the shift is 0 and the
    // offsets stay as they are.
    const auto referencePayloadStart =
        referenceData ? static_cast<std::int64_t>(contentStart(reference, *referenceData)) : payloadStart;
    // Signed, as the shift can go either way: with our payload at 40 and the reference's at 3000
    // it is -2960, and a chunk offset of 3500 becomes 540.
    const auto delta = payloadStart - referencePayloadStart;
    const auto index = boxBytes(reference, *referenceIndex);
    Bytes moov(index.begin(), index.end());
    if (delta != 0) {
        if (const auto changed = MediaRepairEngine::patchChunkOffsetAtoms(moov, delta); changed > 0) {
            notes.push_back(fmt::format("Patched {} `stco`/`co64` chunk offsets by {} bytes for aligned playback.",
                                        changed, delta));
        }
    }
    // The reference may describe more than this recording holds: players must not be sent past its end.
    const auto payloadEnd = static_cast<std::uint64_t>(payloadStart) + payload.size();
    // When the index has a form that cannot be cut, this gives nothing and the shifted index is
    // grafted whole.
    const auto trim = trimIndexToPayload(moov, payloadEnd);
    if (trim && trim->keptSamples < trim->indexedSamples) {
        notes.push_back(fmt::format("Cut the index to the {} of {} samples whose bytes are present ({:.3f} s).",
                                    trim->keptSamples, trim->indexedSamples, trim->seconds));
    }
    // A shorter reference describes only the first part of a longer recording.
    if (trim && payloadEnd - std::min(trim->indexedEnd, payloadEnd) > trim->largestSample) {
        // A tail no longer than the largest kept sample is not reported. With the payload ending
        // at 10,000, the index at 9,000 and a largest sample of 400, 1,000 bytes are reported;
        // with a largest sample of 1,200, none are. The condition holds only if indexedEnd lies
        // before payloadEnd, so this subtraction cannot wrap.
        rebuilt.unindexedBytes = payloadEnd - trim->indexedEnd;
        notes.push_back(fmt::format("The reference's index leaves out the last {} bytes of the payload.",
                                    rebuilt.unindexedBytes));
    }
    // Placed behind the payload, the index can change its length in the cut without moving the
    // bytes its offsets point to.
    out.insert(out.end(), moov.begin(), moov.end());
    notes.push_back(fmt::format("Grafted `moov` metadata atom ({} bytes) from reference clip.", moov.size()));
    return rebuilt;
}

}  // namespace pelorin::mediarepair
