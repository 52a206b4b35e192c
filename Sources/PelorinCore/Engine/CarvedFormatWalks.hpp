#pragma once
// The structure walks that give a carved file its exact end: the JPEG marker chain, the box chain
// of ISO base media files (MP4, MOV, HEIC and their kin), the frames of MPEG audio and the
// cross-reference chain of PDFs, and the local headers of ZIP archives. Offsets and lengths are
// counted from the candidate's start; the walks read only through the scan's source reads.

#include <cstdint>
#include <optional>

#include "PelorinCore/Engine/CarveSourceReads.hpp"
#include "PelorinCore/Engine/CarvedFooterSearch.hpp"
#include "PelorinCore/Models/RescueIntegrity.hpp"

namespace pelorin::CarvedFormatWalks {

struct JPEGEnd {
    std::int64_t length = 0;
    // false: the chain ran into another image's start of image, where the photo ends without an EOI
    // of its own (it was cut and the next photo follows).
    bool reachedTrueEOI = true;
    // APP1 segments (where EXIF data and their thumbnails live) passed before the end was found.
    std::int64_t skippedEXIFSegments = 0;
};

struct JPEGWalk {
    // Nothing when the chain runs out of bytes or is malformed before an end is found.
    std::optional<JPEGEnd> end;
    // The bytes up to the first scan's data that a sound chain of marker segments covers, each
    // segment followed by the next marker: a thumbnail in them is the photo's own.
    std::int64_t segmentsLength = 0;
    // Where a read of the scan data came up short (an unreadable block) before any end was found.
    std::optional<std::int64_t> readableUpTo;
};

// Follows the markers from SOI to EOI within `maxLength` bytes, stepping over every segment and
// through the entropy-coded data. Where a marker was expected but none stands, the first FF D9
// after that point ends the file; where another start of image stands, the file ends before it.
JPEGWalk walkJPEGEndOffset(const CarveSourceReads& reads, CarvedFooterSearch& footers, std::uint64_t startOffset,
                           std::int64_t maxLength);

// The length of the JPEG at `startOffset` when its marker chain, its segments and its scans' data
// lead to its own end marker within `maxLength` bytes; nothing where the chain breaks, runs into
// another image's start or out of bytes first.
std::optional<std::int64_t> walkJPEGChain(const CarveSourceReads& reads, std::uint64_t startOffset,
                                          std::int64_t maxLength);

// The bytes from a ZIP archive's start that its chain of local headers accounts for: each member's
// header is where the one before it, by its compressed size, says it is, and the chain vouches for
// the members before the last one it reaches and that one's header (its data may have been cut).
// `reach` is where that last member's data end by its size, as far as `maxLength`. Both 0 when no
// sound local header (a name of 1 to 512 bytes) stands at the start.
struct ZIPMembers {
    std::int64_t vouched = 0;
    std::int64_t reach = 0;
};
ZIPMembers walkZIPLocalHeaders(const CarveSourceReads& reads, std::uint64_t startOffset, std::int64_t maxLength);

// The chunks of a RIFF, FORM or icon file laid end to end after its header, up to the `length`
// its header states: each chunk's size is vouched for by the header of the chunk behind it.
struct ChunkLayout {
    std::int64_t firstChunk = 12;
    bool bigEndian = false;
    bool sizeIncludesHeader = false;  // else the size counts the content only
    bool padded = true;               // a chunk of odd size is followed by a pad byte
};
struct ChunkWalk {
    // Up to the content of the last chunk whose header was read.
    std::int64_t vouchedLength = 0;
    // A chunk does not begin where the one before it says it ends: the file was cut or overwritten.
    bool chainBroken = false;
};
// Nothing when no sound chunk header follows the file's header.
std::optional<ChunkWalk> walkChunks(const CarveSourceReads& reads, std::uint64_t startOffset, std::int64_t length,
                                    const ChunkLayout& layout);

struct BoxWalk {
    std::int64_t totalBytes = 0;
    bool hasMoovOrMeta = false;
    // The bytes the walk vouches for: every box whose content checked out (a brand list, children
    // that fill a container) or behind which the next box begins. The media data of the last box
    // are taken on its size alone, and another file may begin inside them.
    std::int64_t vouchedBytes = 0;
    // The media data run on past `maxLength`: the recording was cut, and `totalBytes` is all of it.
    bool runsPastEnd = false;
    // A box's content shows its size is wrong (an index whose boxes do not fill it): the file was
    // cut or overwritten inside it.
    bool contradicted = false;
};

// Adds up the top-level boxes of known types that fit within `maxLength` bytes, at most 128 of
// them; the walk stops at the first box that is unknown, malformed or does not fit, except media
// data that run on to `maxLength`.
BoxWalk walkISOBMFFBoxes(const CarveSourceReads& reads, std::uint64_t startOffset, std::int64_t maxLength);

// Where, counted from `start`, the first run of a cluster's worth (4 KiB) of zero bytes within
// `count` bytes begins: there a cut file gave way to cleared or never-written space, which no media
// data or document body holds. Nothing when there is none, or a read comes up short first.
std::optional<std::int64_t> findZeroFill(const CarveSourceReads& reads, std::uint64_t start, std::int64_t count);

// An ID3v2 tag followed by MPEG audio frames: the tag's header must be sound (a known version,
// only defined flags, a sync-safe size) and a frame header must stand right after the tag, since
// "ID3" alone turns up in any stretch of random bytes. The length runs over the tag and every
// frame that follows, and an ID3v1 tag after them; every frame keeps the version, layer and
// sampling rate of the first. Where the file states its own length (a frame count in a Xing, Info
// or VBRI header, a TLEN frame in the tag), a walk that ends short of it says so. Nothing when the
// header or the first frame is not there.
struct MPEGAudioEnd {
    std::int64_t length = 0;
    bool reachedEnd = true;  // false: frames went on up to `maxLength`
    bool shortOfStatedLength = false;
    // Up to the last frame's header: a frame's length is vouched for by the next frame's header,
    // or by a trailing tag, and the last one may have been cut, another file taking its place.
    std::int64_t vouchedLength = 0;
};
std::optional<MPEGAudioEnd> walkMPEGAudio(const CarveSourceReads& reads, std::uint64_t startOffset,
                                          std::int64_t maxLength);

// Whether a document begins at `startOffset`: "%PDF-" opens a version line, and after it (and
// any comment lines) the first object or cross-reference table stands. A "%PDF-" quoted in a
// document's text is followed by anything else.
bool opensPDF(const CarveSourceReads& reads, std::uint64_t startOffset, std::int64_t maxLength);

// How far a document holds together when no end marker closes it: its objects, cross-reference
// tables, trailers and comment lines, read from the version line on, each whole and one right
// after the other (every object ends at its "endobj", a stream that states its length with
// "endstream" there), until one was cut or something else follows.
struct PDFBody {
    // Up to the end of the last part read whole.
    std::int64_t checkedLength = 0;
    // That, and what survived of a part cut behind it: never past the length a cut stream states,
    // nor into cleared space (a cluster of zeros).
    std::int64_t length = 0;
};
PDFBody walkPDFBody(const CarveSourceReads& reads, CarvedFooterSearch& footers, std::uint64_t start,
                    std::int64_t maxLength);

struct PDFEnd {
    std::int64_t length = 0;
    RescueIntegrity integrity = RescueIntegrity::excellent;
    // A chain of cross-reference sections leads from the end back to the document's start, so
    // everything before the end is the document's own.
    bool vouched = false;
    // More of the document (an object or a table) followed the last marker, and no later marker
    // with a sound chain closed it: the document was cut somewhere after that marker.
    bool runsOn = false;
};

// A PDF ends at an "%%EOF" line, but an incrementally updated or linearized one has several. The
// end is the last marker whose "startxref" leads through a chain of cross-reference sections that
// all lie before it; the walk goes on past a marker only while an object or a table follows it.
// `excellent` when that end is the last thing of the document; `partial` when more of it followed
// (a later update cut off or beyond checking); `good` when no marker has a sound chain (a file
// without cross-references, say) and the last one is taken. Nothing when there is no marker.
std::optional<PDFEnd> findPDFEnd(const CarveSourceReads& reads, CarvedFooterSearch& footers, std::uint64_t start,
                                 std::int64_t maxLength);

}  // namespace pelorin::CarvedFormatWalks
