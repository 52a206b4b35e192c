#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "PelorinCore/Engine/CarveChainMemo.hpp"
#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedMatroskaTracks.hpp"
#include "PelorinCore/Engine/CarvedStreamWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t ebmlHeaderID = 0x1A45DFA3;
constexpr std::uint32_t docTypeID = 0x4282;
constexpr std::uint32_t segmentID = 0x18538067;
constexpr std::int64_t largestEBMLHeader = 256;
constexpr int deepestLevel = 8;
constexpr std::int64_t shortNumber = 8;
constexpr std::int64_t longestCheckedText = 4096;

// Elements made of elements, of those that a Matroska file's last element may hold: the seek
// head, information, tracks, clusters, cues, attachments, chapters and tags, and their parts.
constexpr std::array<std::uint32_t, 25> masterIDs{
    0x114D9B74, 0x4DBB, 0x1549A966, 0x1654AE6B, 0xAE,   0xE0,   0xE1,   0x6D80, 0x6240,
    0x1F43B675, 0xA0,   0x8E,       0x1C53BB6B, 0xBB,   0xB7,   0x1941A469, 0x61A7, 0x1043A770,
    0x45B9,     0xB6,   0x80,       0x1254C367, 0x7373, 0x63C0, 0x67C8,
};
// What a segment holds: anything else where its next element should begin is not the file's.
constexpr std::array<std::uint32_t, 10> segmentChildIDs{0x114D9B74, 0x1549A966, 0x1654AE6B, 0x1F43B675, 0x1C53BB6B,
                                                        0x1941A469, 0x1043A770, 0x1254C367, 0xEC,       0xBF};
// What a cluster holds: its timestamp, position and previous size, blocks and block groups.
constexpr std::uint32_t clusterID = 0x1F43B675;
constexpr std::array<std::uint32_t, 9> clusterChildIDs{0xE7, 0xA7, 0xAB, 0xA3, 0xA0, 0xAF, 0x5854, 0xEC, 0xBF};
constexpr std::uint8_t crcElementID = 0xBF;
constexpr std::uint8_t voidID = 0xEC;
constexpr std::uint32_t simpleBlockID = 0xA3;
constexpr std::uint32_t blockID = 0xA1;
constexpr std::uint32_t blockGroupID = 0xA0;
constexpr std::uint32_t encryptedBlockID = 0xAF;
constexpr std::int64_t blockTimeAndFlags = 3;  // after a block's track number: its timestamp and flags
// The flags a simple block and a block leave clear.
constexpr std::uint8_t reservedSimpleBlockFlags = 0x70;
constexpr std::uint8_t reservedBlockFlags = 0xF0;
constexpr std::int64_t blockHeadBytes = 8 + blockTimeAndFlags + 2;  // and the first two bytes of its frame
constexpr std::int64_t crcElement = 6;  // its ID, a size of 4, and the CRC-32

using Element = EBMLElement;

bool isMaster(std::uint32_t id) { return std::ranges::find(masterIDs, id) != masterIDs.end(); }

// Elements that may stand anywhere and hold anything: a void and a checksum.
bool isFiller(std::uint32_t id) { return id == voidID || id == crcElementID; }

bool isBlock(std::uint32_t id) { return id == simpleBlockID || id == blockGroupID || id == encryptedBlockID; }

// Elements whose content opens with the number of the track they belong to.
bool namesTrack(std::uint32_t id) { return id == simpleBlockID || id == blockID || id == encryptedBlockID; }

// Whether an element of the ID may stand in one of the parent's: a segment and a cluster hold
// elements of known kinds only, so that bytes that are not the file's end their chain.
bool mayHold(std::uint32_t parent, std::uint32_t id) {
    if (parent == segmentID) return std::ranges::find(segmentChildIDs, id) != segmentChildIDs.end();
    if (parent == clusterID) return std::ranges::find(clusterChildIDs, id) != clusterChildIDs.end();
    return true;
}

bool isText(const Bytes& bytes) {
    return std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 0 || b >= 0x20; });
}

class MatroskaReader {
public:
    // Small reads come out of the cursor's pieces, so that a chain of small elements is not a read
    // each (on a raw disk, an uncached one).
    MatroskaReader(const Walk& walk, CarvedByteCursor& cursor, MatroskaTracks tracks = {})
        : walk_(walk), cursor_(cursor), tracks_(std::move(tracks)) {}

    std::optional<Element> element(std::int64_t at, std::int64_t end) const {
        const auto head = cursor_.bytes(at, std::min(longestElementHead, end - at));
        if (!head) return std::nullopt;
        return ebmlElementAt(*head, at);
    }

    struct Chain {
        std::int64_t vouched = 0;  // how far the elements are vouched for
        std::int64_t reach = 0;    // the end of the last element that fits
        bool fits = false;         // they fill [from, end) exactly
    };

    // Where a walk of a chain stands, and the two elements before it with what their checks found.
    struct Place {
        std::int64_t at = 0;
        std::optional<Element> last;
        std::optional<Element> before;
        std::int64_t lastAt = 0;
        std::int64_t beforeAt = 0;
        bool lastChecked = false;
        bool beforeChecked = false;

        void step(const Element& element, bool checked) {
            before = last;
            beforeAt = lastAt;
            beforeChecked = lastChecked;
            last = element;
            lastAt = at;
            lastChecked = checked;
            at = element.contentAt + *element.size;
        }
    };

    // A walk's steps along the elements of a parent: from an element an earlier walk stood on, it
    // goes on at once from where that one stopped, with what it knew there. Every parent's chain is
    // remembered, since any element made of elements may be the last one a crafted file's walks
    // all lead into.
    class ChainSteps {
    public:
        ChainSteps(const MatroskaReader& reader, std::uint32_t parent, int level, bool open, std::int64_t end)
            : reader_(reader),
              detail_(std::uint64_t{parent} << 8 | (open ? 0x80U : 0U) | static_cast<std::uint64_t>(level)),
              end_(end),
              trail_(reader.walk_.reads.chains(), CarveChainMemo::Chain::matroska, detail_) {}

        void arrive(Place& place) {
            const auto& memo = reader_.walk_.reads.chains();
            if (const auto known = memo.stopAfter(CarveChainMemo::Chain::matroska, detail_, absolute(place.at),
                                                  absolute(end_))) {
                resume(place, *known);
            }
            trail_.pass(absolute(place.at));
        }

        Chain stop(const Place& place, Chain result) {
            const auto mark = [this](const std::optional<Element>& element, std::int64_t at) {
                return element ? absolute(at) + 1 : 0;
            };
            trail_.stop({absolute(place.at), 0, mark(place.last, place.lastAt), mark(place.before, place.beforeAt),
                         static_cast<std::uint8_t>((place.lastChecked ? 1 : 0) | (place.beforeChecked ? 2 : 0))});
            return result;
        }

    private:
        // Takes up an earlier walk's stop, where the elements it knew there lie past this place
        // (before it, they were this walk's own).
        void resume(Place& place, const CarveChainMemo::Stop& known) const {
            const std::uint64_t here = absolute(place.at) + 1;
            if ((known.last != 0 && known.last < here) || (known.beforeLast != 0 && known.beforeLast < here)) return;
            Place resumed;
            resumed.at = relative(known.at);
            if (known.last != 0) {
                resumed.lastAt = relative(known.last - 1);
                resumed.last = reader_.element(resumed.lastAt, end_);
                if (!resumed.last) return;
            }
            if (known.beforeLast != 0) {
                resumed.beforeAt = relative(known.beforeLast - 1);
                resumed.before = reader_.element(resumed.beforeAt, end_);
                if (!resumed.before) return;
            }
            resumed.lastChecked = (known.marks & 1) != 0;
            resumed.beforeChecked = (known.marks & 2) != 0;
            place = resumed;
        }

        std::uint64_t absolute(std::int64_t at) const { return reader_.walk_.start + static_cast<std::uint64_t>(at); }
        std::int64_t relative(std::uint64_t at) const { return static_cast<std::int64_t>(at - reader_.walk_.start); }

        const MatroskaReader& reader_;
        std::uint64_t detail_;
        std::int64_t end_;
        CarveChainMemo::Trail trail_;
    };

    // Walks the elements laid end to end in [from, end) inside the parent's content. Each element
    // is vouched for by the next one's head or its checksum; the last one by its checksum or its own
    // content: children that fill it (walked in turn), a number, or text. Where an element runs past
    // the end (the file was cut there), its head vouches for what came before it, and a cluster's
    // blocks for as much of it as lies whole before the cut; the bytes up to the end are the file's
    // as far as they reach. Where the chain stops at bytes that are no element, a void or checksum
    // element unchecked just before them is not the file's either (any byte after a file written
    // live may read as one), nor is a block naming no track of the recording (a cut block's ID
    // followed by another file's bytes). An open parent (a cluster of unknown size, written live)
    // ends where an element of the segment's begins (a void or checksum element it may hold itself).
    Chain vouch(std::int64_t from, std::int64_t end, int level, std::uint32_t parent, bool open = false) const {
        Place place;
        place.at = from;
        ChainSteps steps(*this, parent, level, open, end);
        while (place.at < end) {
            steps.arrive(place);
            if (place.at >= end) break;
            const std::int64_t at = place.at;
            const auto& last = place.last;
            const auto element = this->element(at, end);
            // Behind a cluster's first block only blocks follow.
            const bool amongBlocks = parent == clusterID && last && isBlock(last->id);
            if (open && element && !isFiller(element->id) && mayHold(segmentID, element->id)) {
                steps.stop(place, {});
                return {at, at, true};
            }
            if (element && !element->size && element->id == clusterID && parent == segmentID &&
                level < deepestLevel) {
                const Chain blocks = vouch(element->contentAt, end, level + 1, clusterID, true);
                if (!blocks.fits || blocks.reach >= end) {
                    // None of it where no block chains: its size may be another file's first bytes.
                    const std::int64_t vouched = blocks.vouched > element->contentAt ? blocks.vouched : at;
                    return steps.stop(place, {vouched, blocks.reach, false});
                }
                place.step(Element{element->id, element->contentAt, blocks.reach - element->contentAt},
                           blocks.vouched >= blocks.reach);
                continue;
            }
            if (!element || !element->size || !mayHold(parent, element->id) ||
                (amongBlocks && !isBlock(element->id))) {
                // A head the end cuts short is where the source (or the parent) ended; the first bytes
                // of an ID the segment holds, where it was cut inside one.
                const bool cutShort = end - at < longestElementHead;
                if (last && !place.lastChecked && (isFiller(last->id) || !ownBlock(*last))) {
                    return steps.stop(place, {vouchedUpTo(place.before, place.beforeAt, place.beforeChecked,
                                                          place.lastAt, level),
                                              cutShort ? end : place.lastAt, false});
                }
                return steps.stop(place, {vouchedUpTo(last, place.lastAt, place.lastChecked, at, level),
                                          cutShort ? end : at + cutIDBytes(at, end, parent), false});
            }
            if (element->contentAt + *element->size > end) {
                if (element->id != clusterID || level >= deepestLevel) return steps.stop(place, {at, end, false});
                const Chain blocks = vouch(element->contentAt, end, level + 1, clusterID);
                return steps.stop(place, {vouchedClusterPart(*element, at, blocks), blocks.reach, false});
            }
            const auto checksum = crcMatches(element->contentAt, element->contentAt + *element->size);
            // Its checksum fails where it was cut: what survived of it is the file's, up to the next file.
            if (checksum == false) {
                return steps.stop(place,
                                  {partVouched(*element, at, level), element->contentAt + *element->size, false});
            }
            place.step(*element, checksum.has_value());
        }
        steps.stop(place, {});
        const std::int64_t at = place.at;
        const auto& last = place.last;
        const bool lastChecked = place.lastChecked;
        if (!last) return {at, at, true};
        if (lastChecked) return {at, at, true};
        const std::int64_t size = *last->size;
        if (isMaster(last->id) && level < deepestLevel) {
            const Chain inner = vouch(last->contentAt, at, level + 1, last->id);
            if (inner.fits) return {inner.vouched, at, true};
            if (last->id == clusterID) return {vouchedClusterPart(*last, place.lastAt, inner), at, true};
            return {last->contentAt, at, true};
        }
        if (size <= shortNumber) return {at, at, true};
        if (size <= longestCheckedText) {
            const auto content = cursor_.bytes(last->contentAt, size);
            if (content && std::ssize(*content) == size && isText(*content)) return {at, at, true};
        }
        return {partVouched(*last, place.lastAt, level), at, true};
    }

    // How many bytes at `at` open an ID of four bytes that the segment holds, short of all of it:
    // what survived of the head of an element a cut runs through, with the next file's behind it.
    std::int64_t cutIDBytes(std::int64_t at, std::int64_t end, std::uint32_t parent) const {
        if (parent != segmentID) return 0;
        const auto bytes = cursor_.bytes(at, std::min<std::int64_t>(3, end - at));
        if (!bytes) return 0;
        std::int64_t longest = 0;
        for (const std::uint32_t id : segmentChildIDs) {
            if (id <= 0xFFFFFF) continue;
            std::int64_t same = 0;
            const auto byteOfID = [id](std::int64_t i) { return static_cast<std::uint8_t>(id >> (24 - 8 * i)); };
            while (same < std::ssize(*bytes) && (*bytes)[static_cast<std::size_t>(same)] == byteOfID(same)) ++same;
            longest = std::max(longest, same);
        }
        return longest;
    }

    // How far the elements up to `next` are vouched for, `element` (at `elementAt`) the last of them:
    // to `next` where it was checked, to its own start where it is a block of no track of the
    // recording, else as far as its content is.
    std::int64_t vouchedUpTo(const std::optional<Element>& element, std::int64_t elementAt, bool checked,
                             std::int64_t next, int level) const {
        if (!element || checked) return next;
        if (!ownBlock(*element)) return elementAt;
        return partVouched(*element, elementAt, level);
    }

    // A block's head: the track it names, where its frame begins, whether its flags keep clear the
    // bits the format reserves, and whether the frame opens as a picture of its own would (with a
    // JPEG's start of image).
    struct BlockHead {
        std::uint64_t track = 0;
        std::int64_t frameAt = 0;
        bool soundFlags = false;
        bool opensPicture = false;
    };

    std::optional<BlockHead> blockHead(const Element& block) const {
        const auto bytes = cursor_.bytes(block.contentAt, std::min(blockHeadBytes, *block.size));
        if (!bytes) return std::nullopt;
        const auto track = ebmlNumberAt(*bytes);
        if (!track || std::ssize(*bytes) < track->length + blockTimeAndFlags) return std::nullopt;
        const std::int64_t frame = track->length + blockTimeAndFlags;
        const std::uint8_t flags = (*bytes)[static_cast<std::size_t>(frame) - 1];
        const bool opensPicture =
            std::ssize(*bytes) >= frame + 2 && (*bytes)[static_cast<std::size_t>(frame)] == 0xFF &&
            (*bytes)[static_cast<std::size_t>(frame) + 1] == 0xD8;
        const std::uint8_t reserved = block.id == blockID ? reservedBlockFlags : reservedSimpleBlockFlags;
        return BlockHead{track->value, block.contentAt + frame, (flags & reserved) == 0, opensPicture};
    }

    // The head of a block of the recording: one naming one of its tracks, with sound flags.
    std::optional<BlockHead> ownBlockHead(const Element& block) const {
        auto head = blockHead(block);
        if (!head || !head->soundFlags || !tracks_.holds(head->track)) return std::nullopt;
        return head;
    }

    // Whether an element that may be a block is the recording's: a block or block group (whose
    // block comes first) whose head is one of the recording's. Anything else is judged by its own
    // content.
    bool ownBlock(const Element& element) const {
        if (element.id == blockGroupID) {
            const auto block = this->element(element.contentAt, element.contentAt + *element.size);
            return block && block->id == blockID && block->size &&
                   block->contentAt + *block->size <= element.contentAt + *element.size && ownBlock(*block);
        }
        return !namesTrack(element.id) || ownBlockHead(element).has_value();
    }

    // How much of an element (at `at`) whose content nothing checks is vouched for: its content's
    // start; in a cluster (cut, and overwritten past the cut) as far as its blocks chain, and none
    // of it where none do (its size may be another file's first bytes); in a block of the
    // recording, the head up to its frame, and the frame's first byte too where the track's frames
    // are pictures of their own and one opens there: a file that begins right where such a frame
    // does (a motion-JPEG picture) is the block's own.
    std::int64_t partVouched(const Element& element, std::int64_t at, int level) const {
        const std::int64_t end = element.contentAt + *element.size;
        if (element.id == clusterID && level < deepestLevel) {
            return vouchedClusterPart(element, at, vouch(element.contentAt, end, level + 1, clusterID));
        }
        if (!namesTrack(element.id)) return element.contentAt;
        const auto head = ownBlockHead(element);
        if (!head) return element.contentAt;
        const bool ownPicture = head->opensPicture && tracks_.picturesOfTheirOwn(head->track);
        return std::min(head->frameAt + (ownPicture ? 1 : 0), end);
    }

    // How much of a cluster (at `at`) whose content nothing checks its blocks vouch for: none of it
    // where none chain, its head included (its size may be completed by another file's first bytes).
    static std::int64_t vouchedClusterPart(const Element& cluster, std::int64_t at, const Chain& blocks) {
        return blocks.vouched > cluster.contentAt ? blocks.vouched : at;
    }

    // Whether the CRC-32 element that opens the content [from, end) (as every top-level element
    // may have) matches the rest of it; nothing when there is none.
    std::optional<bool> crcMatches(std::int64_t from, std::int64_t end) const {
        if (end - from < crcElement) return std::nullopt;
        const auto head = cursor_.bytes(from, crcElement);
        if (!head || std::ssize(*head) != crcElement || (*head)[0] != crcElementID || (*head)[1] != 0x84) {
            return std::nullopt;
        }
        const auto crc = walk_.reads.crc32(walk_.start + static_cast<std::uint64_t>(from + crcElement),
                                           end - from - crcElement);
        return crc && *crc == RawSourceReader::readUInt32LE(*head, 2);
    }

    // The document type of an EBML header's content; nothing when its children do not fill it.
    std::optional<std::string> docType(std::int64_t from, std::int64_t end) const {
        std::optional<std::string> type;
        for (std::int64_t at = from; at < end;) {
            const auto element = this->element(at, end);
            if (!element || !element->size || element->contentAt + *element->size > end) return std::nullopt;
            if (element->id == docTypeID) {
                const auto text = cursor_.bytes(element->contentAt, *element->size);
                if (!text) return std::nullopt;
                type = std::string(text->begin(), std::ranges::find(*text, std::uint8_t{0}));
            }
            at = element->contentAt + *element->size;
        }
        return type;
    }

private:
    const Walk& walk_;
    CarvedByteCursor& cursor_;
    MatroskaTracks tracks_;
};

}  // namespace

// An EBML header naming a Matroska or WebM document, then a segment that runs to its stated size.
std::optional<StructureEnd> walkMatroska(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const MatroskaReader reader(walk, cursor);
    const auto header = reader.element(0, walk.limit);
    if (!header || header->id != ebmlHeaderID || !header->size || *header->size > largestEBMLHeader) {
        return std::nullopt;
    }
    const std::int64_t headerEnd = header->contentAt + *header->size;
    const auto type = reader.docType(header->contentAt, headerEnd);
    if (!type || (*type != "matroska" && *type != "webm")) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, headerEnd, false};

    const auto segment = reader.element(headerEnd, walk.limit);
    if (!segment || segment->id != segmentID) return StructureEnd{headerEnd, headerEnd, false};
    const bool runsPastLimit = !segment->size || segment->contentAt + *segment->size > walk.limit;
    const std::int64_t end = runsPastLimit ? walk.limit : segment->contentAt + *segment->size;
    const MatroskaReader recording(walk, cursor, MatroskaTracks::read(cursor, segment->contentAt, end));
    const auto chain = recording.vouch(segment->contentAt, end, 1, segmentID);
    if (runsPastLimit) {
        // Written live, or cut by the end of the source: the elements that chain are the file, and
        // what survived of the one the end cuts. A segment of unknown size is whole where they were
        // all checked up to the first bytes that are not its own.
        StructureEnd cut{chain.reach, chain.vouched, !segment->size && chain.vouched >= chain.reach};
        if (segment->size) cut.statedLength = segment->contentAt + *segment->size;
        return cut;
    }
    return StructureEnd{end, chain.vouched, chain.fits};
}

}  // namespace pelorin::CarvedStreamWalks
