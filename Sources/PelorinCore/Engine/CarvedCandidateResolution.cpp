#include "PelorinCore/Engine/CarvedCandidateResolution.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <string_view>

#include "PelorinCore/Engine/CarveChainMemo.hpp"
#include "PelorinCore/Engine/CarvedContainerSizes.hpp"
#include "PelorinCore/Engine/CarvedDocumentKinds.hpp"
#include "PelorinCore/Engine/CarvedFormatWalks.hpp"
#include "PelorinCore/Engine/CarvedLayoutWalks.hpp"
#include "PelorinCore/Engine/CarvedStreamWalks.hpp"
#include "PelorinCore/Engine/JPEGScanCheck.hpp"
#include "PelorinCore/Engine/RasterImage.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedCandidateResolution {
namespace {

constexpr std::int64_t kibibyte = 1024;
constexpr std::int64_t mebibyte = 1'048'576;
constexpr std::int64_t footerSearchLimit = 25 * mebibyte;
constexpr std::int64_t structureWalkLimit = 32 * mebibyte;
constexpr std::int64_t digestLimit = 4 * mebibyte;
constexpr std::int64_t partialGuess = 256 * kibibyte;
constexpr std::int64_t unboundedGuess = 512 * kibibyte;
constexpr std::int64_t containerGuess = 2 * mebibyte;
constexpr std::int64_t databaseGuess = 64 * kibibyte;
constexpr std::int64_t compoundProbe = 8 * kibibyte;
constexpr std::int64_t zipProbe = 4 * kibibyte;
constexpr std::int64_t jpegHeadProbe = 64 * kibibyte;
constexpr std::int64_t zipEndRecord = 22;
constexpr std::int64_t zipCommentLengthAt = 20;
constexpr std::int64_t zipDirectorySizeAt = 12;
// Random bytes match a signature of six bytes once in 256 TiB, but one of four every 4 GiB.
constexpr std::size_t telltaleSignature = 6;

using Bytes = std::vector<std::uint8_t>;

struct Resolution {
    std::int64_t length = 0;
    RescueIntegrity integrity = RescueIntegrity::partial;
    std::string fileExtension;
    RescueFileCategory category = RescueFileCategory::other;
    std::string notes;
    bool lengthIsGuess = false;
    // The first bytes that the file's own structure accounts for: a header inside them is part of
    // the file. Past them, up to the length, another file may begin.
    std::int64_t vouchedLength = 0;
    // Nothing but a short signature stands for the file, as random bytes would.
    bool onlyByChance = false;
    bool pictureUnchecked = false;
    // The bytes past `vouchedLength` are the file's by a size it declares for data that cannot be
    // checked (samples, pixels, pages, a raw photo's sensor data), which nothing contradicts.
    bool declaredEnd = false;
    // And those data never hold a cluster of zeros: where one stands, the file was cut.
    bool clearedSpaceEndsIt = false;
    // The size its header states, where the source's range ends before it.
    std::int64_t statedSize = 0;
    // Whole, but the bytes past `vouchedLength` are data taken on their size alone (the media data
    // of a recording with its index in front): they are the file's only as far as they read as
    // data, and a cluster of zeros in them took the place of a cut file's rest.
    bool zerosMeanCut = false;
    // Past `vouchedLength`, what the structure accounts for all the same, in ascending order.
    std::vector<CarvedStreamWalks::OwnPart> ownParts{};
    // The bytes past `vouchedLength` are a box's declared data, where a TIFF header behind
    // "Exif\0\0" opens the photo's EXIF block (on its own, or in a preview's APP1 segment), not a
    // file of its own.
    bool tiffsInDataAreOwn = false;
};

// The inputs every rule reads.
struct Rule {
    const CarveSourceReads& reads;
    CarvedFooterSearch& footers;
    const Candidate& candidate;
    std::int64_t available;
    // Only whether a file begins here is asked, not how sound it is.
    bool validating = false;

    const FileSignatureSpec& spec() const { return candidate.spec; }
    // A length the file's structure accounts for whole.
    Resolution resolved(std::int64_t length, RescueIntegrity integrity) const {
        return {length, integrity, spec().fileExtension, spec().category, spec().displayName, false, length};
    }
    // An end found past bytes the structure accounts for only up to `vouched`.
    Resolution endedBy(std::int64_t length, RescueIntegrity integrity, std::int64_t vouched) const {
        Resolution resolution = resolved(length, integrity);
        resolution.vouchedLength = vouched;
        return resolution;
    }
    // A length its declared size gives, vouched for as far as `vouched`.
    Resolution declared(std::int64_t length, std::int64_t vouched) const {
        if (vouched >= length) return resolved(length, RescueIntegrity::excellent);
        Resolution resolution = endedBy(length, RescueIntegrity::good, vouched);
        resolution.declaredEnd = true;
        return resolution;
    }
    // A fixed-size length the file's structure did not confirm: no end was found.
    Resolution guessed(std::int64_t length) const {
        Resolution resolution = endedBy(length, RescueIntegrity::partial, std::ssize(spec().headerBytes));
        resolution.lengthIsGuess = true;
        resolution.onlyByChance = spec().headerBytes.size() < telltaleSignature;
        return resolution;
    }
    // A file whose header states `size` bytes, of which the source's range holds only `kept`.
    Resolution cutBySourceEnd(std::int64_t kept, std::int64_t size, std::int64_t vouched) const {
        Resolution resolution = endedBy(kept, RescueIntegrity::partial, std::min(vouched, kept));
        resolution.statedSize = size;
        return resolution;
    }
    // All `count` header bytes, or nothing.
    std::optional<Bytes> header(std::int64_t count, std::int64_t atLeast) const {
        auto bytes = reads.readBytes(candidate.startOffset, count);
        if (!bytes || static_cast<std::int64_t>(bytes->size()) < atLeast) return std::nullopt;
        return bytes;
    }
    std::optional<Bytes> header(std::int64_t count) const { return header(count, count); }
};

// Formats whose header states the whole file's size. Those made of chunks have them walked; in
// the others nothing but the header vouches for the bytes the size takes in.
struct SizeField {
    std::string_view id;
    std::int64_t headerBytes;
    std::int64_t at;
    bool bigEndian;
    std::int64_t addend;  // RIFF and FORM sizes leave out the eight bytes of their own chunk header
    std::optional<CarvedFormatWalks::ChunkLayout> chunks;
};

constexpr CarvedFormatWalks::ChunkLayout riffChunks{12, false, false, true};
constexpr CarvedFormatWalks::ChunkLayout formChunks{12, true, false, true};
constexpr CarvedFormatWalks::ChunkLayout iconElements{8, true, true, false};

const SizeField sizeFields[] = {
    {"webp", 12, 4, false, 8, riffChunks},  {"wav", 12, 4, false, 8, riffChunks},
    {"avi", 12, 4, false, 8, riffChunks},   {"aiff", 12, 4, true, 8, formChunks},
    {"icns", 8, 4, true, 0, iconElements},  {"cab", 16, 8, false, 0, std::nullopt},
    {"woff2", 16, 8, true, 0, std::nullopt},
};

constexpr std::string_view boxChainIDs[] = {"mp4_isom", "mp4_mp42", "mov_qt", "video_3gp",
                                            "heic",     "avif",     "cr3",    "m4a"};

// Whether the header of a file whose size runs past the source's end says more than its signature
// does, so that what survived of it is worth keeping: CAB's format version (1.3), the font flavour
// of a WOFF2 file (TrueType, CFF or a collection).
bool soundHeaderOfCutFile(const Rule& rule) {
    const auto bytes = rule.header(26, 18);
    if (!bytes) return false;
    const std::string_view id = rule.spec().id;
    if (id == "cab") return bytes->size() >= 26 && (*bytes)[24] == 3 && (*bytes)[25] == 1;
    if (id == "woff2") {
        const std::uint32_t flavour = RawSourceReader::readUInt32BE(*bytes, 4);
        return flavour == 0x00010000 || flavour == 0x4F54544F || flavour == 0x74727565 || flavour == 0x74746366;
    }
    return false;
}

// Cut by the end of the source: what is there of it, up to the next file, where its header is
// sound.
std::optional<Resolution> soundAndCutBySourceEnd(const Rule& rule, std::int64_t size, std::int64_t vouched) {
    if (!soundHeaderOfCutFile(rule)) return std::nullopt;
    return rule.cutBySourceEnd(rule.available, size, vouched);
}

std::optional<Resolution> bySizeField(const Rule& rule, const SizeField& field) {
    const auto bytes = rule.header(field.headerBytes);
    if (!bytes) return std::nullopt;
    const std::int64_t size = (field.bigEndian ? RawSourceReader::readUInt32BE(*bytes, field.at)
                                               : RawSourceReader::readUInt32LE(*bytes, field.at)) +
                              field.addend;
    if (size > rule.available) {
        // Cut by the end of the source: what is there of it, as far as its chunks chain.
        if (!field.chunks) return soundAndCutBySourceEnd(rule, size, field.headerBytes);
        const auto walk = CarvedFormatWalks::walkChunks(rule.reads, rule.candidate.startOffset, size, *field.chunks);
        if (!walk) return std::nullopt;
        Resolution resolution =
            rule.endedBy(rule.available, RescueIntegrity::partial, std::min(walk->vouchedLength, rule.available));
        // A writer that cannot go back (one writing to a pipe) leaves the size at its largest value.
        if (size == std::int64_t{0xFFFFFFFF} + field.addend) {
            resolution.notes += " \u2014 no size stated, end guessed";
        } else {
            resolution.statedSize = size;
        }
        return resolution;
    }
    if (!field.chunks) return rule.declared(size, field.headerBytes);
    const auto walk = CarvedFormatWalks::walkChunks(rule.reads, rule.candidate.startOffset, size, *field.chunks);
    if (!walk) return std::nullopt;
    if (walk->chainBroken) return rule.endedBy(size, RescueIntegrity::partial, walk->vouchedLength);
    return rule.declared(size, walk->vouchedLength);
}

// "BM" turns up in any stretch of bytes: the size and pixel offset must agree, and an information
// header of a known size must follow with one plane and a known bit depth.
std::optional<Resolution> bitmap(const Rule& rule) {
    constexpr std::int64_t headerLength = 14;
    constexpr std::int64_t infoFieldsEnd = headerLength + 16;
    const auto bytes = rule.header(infoFieldsEnd);
    if (!bytes) return std::nullopt;
    const std::int64_t size = RawSourceReader::readUInt32LE(*bytes, 2);
    const std::int64_t pixelOffset = RawSourceReader::readUInt32LE(*bytes, 10);
    const std::uint32_t infoSize = RawSourceReader::readUInt32LE(*bytes, headerLength);
    const bool coreHeader = infoSize == 12;
    const std::uint16_t planes = RawSourceReader::readUInt16LE(*bytes, coreHeader ? 22 : 26);
    const std::uint16_t depth = RawSourceReader::readUInt16LE(*bytes, coreHeader ? 24 : 28);
    constexpr std::uint32_t infoSizes[] = {12, 40, 52, 56, 64, 108, 124};
    constexpr std::uint16_t depths[] = {1, 2, 4, 8, 16, 24, 32};
    if (pixelOffset < headerLength + infoSize || pixelOffset >= size ||
        std::ranges::find(infoSizes, infoSize) == std::end(infoSizes) || planes != 1 ||
        std::ranges::find(depths, depth) == std::end(depths)) {
        return std::nullopt;
    }
    if (size > rule.available) return rule.cutBySourceEnd(rule.available, size, headerLength + infoSize);
    return rule.declared(size, headerLength + infoSize);
}

// Where the container states its size, it is taken as declared and the bytes past what was
// checked to find it are searched for another file; where not, the length is guessed.
Resolution bySizeItStates(const Rule& rule, const std::optional<CarvedContainerSizes::StatedSize>& stated) {
    if (!stated) return rule.guessed(std::min(rule.available, containerGuess));
    if (stated->size > rule.available) return rule.cutBySourceEnd(rule.available, stated->size, stated->checked);
    return rule.declared(stated->size, stated->checked);
}

std::optional<Resolution> windowsMedia(const Rule& rule) {
    constexpr std::uint64_t smallestHeaderObject = 30;
    const auto bytes = rule.header(64, 24);
    if (!bytes) return std::nullopt;
    const std::uint64_t size = RawSourceReader::readUInt64LE(*bytes, 16);
    if (size < smallestHeaderObject || size > static_cast<std::uint64_t>(rule.available)) return std::nullopt;
    return bySizeItStates(
        rule, CarvedContainerSizes::windowsMediaSize(rule.reads, rule.candidate.startOffset, rule.available));
}

Resolution compoundFile(const Rule& rule) {
    Resolution resolution = bySizeItStates(
        rule, CarvedContainerSizes::compoundFileSize(rule.reads, rule.candidate.startOffset, rule.available));
    if (const auto head = rule.reads.readBytes(rule.candidate.startOffset, std::min(rule.available, compoundProbe))) {
        const auto kind = CarvedDocumentKinds::compoundFileKind(*head);
        resolution.fileExtension = kind.fileExtension;
        resolution.notes = kind.notes;
    }
    return resolution;
}

// How the chain of pictures goes on from the one at `frameAt`, for a walk that may not pass `limit`:
// where the next picture begins, or nothing, for good where no limit further off would change that.
struct PictureLink {
    std::optional<std::uint64_t> next;
    bool final = false;
    // The last picture decoded from its start to its end marker, where it ends.
    std::uint64_t checkedEnd = 0;
};

// A picture leads on as far as it decodes and ends where the next begins. One cut short runs on to
// the first end marker behind the cut, another file's, and does not decode.
PictureLink linkFrom(const Rule& rule, std::uint64_t frameAt, std::uint64_t limit) {
    const auto walk = CarvedFormatWalks::walkJPEGEndOffset(
        rule.reads, rule.footers, frameAt, std::min(static_cast<std::int64_t>(limit - frameAt), structureWalkLimit));
    if (!walk.end) return {};
    if (!walk.end->reachedTrueEOI) return {std::nullopt, true};
    const auto frame = rule.reads.view(frameAt, walk.end->length);
    if (std::ssize(frame) != walk.end->length) return {};
    if (!JPEGScanCheck::holdsTogether(frame)) return {std::nullopt, true};
    const std::uint64_t next = frameAt + static_cast<std::uint64_t>(walk.end->length);
    const auto head = rule.reads.readBytes(next, 3);
    if (!head || head->size() != 3 || (*head)[0] != 0xFF || (*head)[1] != 0xD8 || (*head)[2] != 0xFF) {
        return {std::nullopt, true, next};
    }
    return {next, false};
}

// How far the pictures laid end to end from `from` (the frames of a motion-JPEG recording, a raw
// photo's preview) vouch for the media data, up to `end`: through the last one where it decodes,
// else up to just past its start. Recordings whose media data lead into one chain go on from where
// an earlier walk over it stopped, so that a picture is checked about once however many of them
// there are.
std::int64_t chainedPictures(const Rule& rule, std::int64_t from, std::int64_t end) {
    constexpr auto pictures = CarveChainMemo::Chain::pictures;
    const std::uint64_t start = rule.candidate.startOffset;
    const std::uint64_t limit = start + static_cast<std::uint64_t>(end);
    CarveChainMemo::Trail trail(rule.reads.chains(), pictures);
    std::uint64_t at = start + static_cast<std::uint64_t>(from);
    bool final = false;
    std::uint64_t checkedEnd = 0;
    while (at < limit) {
        if (const auto known = trail.goOnFrom(at, limit)) {
            at = known->at;
            final = known->marks != 0;
            checkedEnd = known->vouched;
            if (final) break;
            continue;
        }
        trail.pass(at);
        const PictureLink link = linkFrom(rule, at, limit);
        if (!link.next) {
            final = link.final;
            checkedEnd = link.checkedEnd;
            break;
        }
        at = *link.next;
    }
    trail.stop({.at = at, .vouched = checkedEnd, .marks = static_cast<std::uint8_t>(final ? 1 : 0)});
    if (checkedEnd > at && checkedEnd <= limit) return static_cast<std::int64_t>(checkedEnd - start);
    return static_cast<std::int64_t>(at - start) + 1;
}

Resolution boxChain(const Rule& rule) {
    const std::uint64_t start = rule.candidate.startOffset;
    const auto walk = CarvedFormatWalks::walkISOBMFFBoxes(rule.reads, start, rule.available);
    const bool whole = walk.hasMoovOrMeta && !walk.runsPastEnd && !walk.contradicted;
    // Frames in the media data taken on their size vouch for as much of them as they chain over.
    std::int64_t vouched = walk.vouchedBytes;
    if (!rule.validating && vouched < walk.totalBytes) vouched = chainedPictures(rule, vouched - 1, walk.totalBytes);
    Resolution resolution =
        rule.endedBy(walk.totalBytes, whole ? RescueIntegrity::excellent : RescueIntegrity::partial, vouched);
    resolution.zerosMeanCut = whole;
    resolution.tiffsInDataAreOwn = true;
    // Media data that nothing read checks are the file's by the size their box declares.
    if (whole && vouched < walk.totalBytes) {
        resolution.integrity = RescueIntegrity::good;
        resolution.declaredEnd = true;
    }
    if (!walk.hasMoovOrMeta && rule.spec().category == RescueFileCategory::video) {
        resolution.notes += " \u2014 missing moov (repairable)";
    }
    return resolution;
}

std::optional<Resolution> database(const Rule& rule) {
    constexpr std::int64_t headerLength = 100;
    const auto bytes = rule.header(headerLength);
    if (!bytes) return std::nullopt;
    std::int64_t pageSize = RawSourceReader::readUInt16BE(*bytes, 16);
    if (pageSize == 1) pageSize = 65'536;
    if (pageSize < 512 || !std::has_single_bit(static_cast<std::uint64_t>(pageSize))) return std::nullopt;
    const std::int64_t pageCount = RawSourceReader::readUInt32BE(*bytes, 28);
    const std::int64_t size = pageSize * pageCount;
    // The page count is kept up to date only where the change counter it was written with is the
    // file's own; older writers leave it stale.
    const bool countIsCurrent = RawSourceReader::readUInt32BE(*bytes, 24) == RawSourceReader::readUInt32BE(*bytes, 92);
    if (pageCount == 0 || !countIsCurrent) return rule.guessed(std::min(rule.available, databaseGuess));
    // Cut by the end of the source: the whole pages that survived.
    if (size > rule.available) return rule.cutBySourceEnd(rule.available / pageSize * pageSize, size, headerLength);
    return rule.declared(size, headerLength);
}

// The footer's end, when the row has a footer that fits the limit and one is found.
std::optional<std::int64_t> footerEnd(const Rule& rule, std::int64_t limit) {
    const auto& footer = rule.spec().footerBytes;
    if (!footer || footer->empty() || static_cast<std::int64_t>(footer->size()) >= limit) return std::nullopt;
    const auto found = rule.footers.find(rule.candidate.startOffset, limit, *footer);
    if (!found) return std::nullopt;
    return *found + static_cast<std::int64_t>(footer->size());
}

// Where the archive whose end record lies `endRecord` bytes after the candidate's start begins,
// counted from that start: its central directory, of the size and at the offset the record gives,
// ends where the record begins. Nothing where the record does not tell (ZIP64, a short read).
std::optional<std::int64_t> zipArchiveStart(const Rule& rule, std::int64_t endRecord) {
    constexpr std::uint32_t inZIP64Record = 0xFFFFFFFF;
    const std::uint64_t at = rule.candidate.startOffset + static_cast<std::uint64_t>(endRecord + zipDirectorySizeAt);
    const auto fields = rule.reads.readBytes(at, 8);
    if (!fields || fields->size() != 8) return std::nullopt;
    const std::uint32_t size = RawSourceReader::readUInt32LE(*fields, 0);
    const std::uint32_t offset = RawSourceReader::readUInt32LE(*fields, 4);
    if (size == inZIP64Record || offset == inZIP64Record) return std::nullopt;
    return endRecord - static_cast<std::int64_t>(size) - static_cast<std::int64_t>(offset);
}

// The ZIP at the candidate was cut when no end record follows it, or when the first one after it
// is that of an archive that begins after it: it then ends before the next file as far as its
// local headers do not vouch for it, and without an end record of its own, where the last member
// its headers reach ends by its size.
std::optional<Resolution> cutZIPArchive(const Rule& rule) {
    const auto members = CarvedFormatWalks::walkZIPLocalHeaders(rule.reads, rule.candidate.startOffset,
                                                                std::min(rule.available, structureWalkLimit));
    if (members.vouched == 0) return std::nullopt;
    return rule.endedBy(members.reach, RescueIntegrity::partial, members.vouched);
}

std::optional<Resolution> zipArchive(const Rule& rule) {
    const auto end = footerEnd(rule, std::min(rule.available, structureWalkLimit));
    std::optional<Resolution> found;
    if (!end) {
        found = cutZIPArchive(rule);
    } else {
        const std::int64_t endRecord = *end - static_cast<std::int64_t>(rule.spec().footerBytes->size());
        const auto archiveStart = zipArchiveStart(rule, endRecord);
        std::int64_t length = endRecord + zipEndRecord;
        const std::uint64_t commentLengthOffset =
            rule.candidate.startOffset + static_cast<std::uint64_t>(endRecord + zipCommentLengthAt);
        if (const auto comment = rule.reads.readBytes(commentLengthOffset, 2); comment && comment->size() == 2) {
            length = std::min(length + RawSourceReader::readUInt16LE(*comment, 0), rule.available);
        }
        found = rule.resolved(length, RescueIntegrity::excellent);
        if (archiveStart && *archiveStart > 0 && !rule.validating) {
            const auto members =
                CarvedFormatWalks::walkZIPLocalHeaders(rule.reads, rule.candidate.startOffset, length);
            found->vouchedLength = std::max(members.vouched, std::ssize(rule.spec().headerBytes));
        }
    }
    if (!found) return std::nullopt;
    Resolution& resolution = *found;
    const std::int64_t length = resolution.length;
    if (const auto head = rule.reads.readBytes(rule.candidate.startOffset, std::min(length, zipProbe))) {
        if (const auto kind = CarvedDocumentKinds::zipDocumentKind(*head)) {
            resolution.category = RescueFileCategory::document;
            resolution.fileExtension = kind->fileExtension;
            resolution.notes = kind->notes;
        }
    }
    if (!rule.validating && !rule.candidate.enabledCategories.contains(resolution.category)) return std::nullopt;
    return resolution;
}

// "JFIF" in APP0 or "Exif" in APP1, right after the start of the image.
bool hasPhotoIdentifier(const Bytes& head) {
    constexpr std::size_t identifierAt = 6;
    if (head.size() < identifierAt + 5 || (head[3] != 0xE0 && head[3] != 0xE1)) return false;
    const std::string_view identifier(reinterpret_cast<const char*>(head.data()) + identifierAt, 5);
    return identifier == std::string_view("JFIF\0", 5) || identifier == std::string_view("Exif\0", 5);
}

// Random bytes that begin FF D8 FF end their "marker chain" at the next FF D9 as readily as a
// photo does, so a carved JPEG must show a readable frame header or a JFIF or Exif identifier to
// count at all, and its picture must hold together to be vouched for. One that does not keeps its
// walked length as a damaged photo; one that ran into the next photo's start was cut there.
std::optional<Resolution> jpeg(const Rule& rule) {
    const auto head = rule.reads.readBytes(rule.candidate.startOffset, std::min(rule.available, jpegHeadProbe));
    if (!head || (!hasPhotoIdentifier(*head) && !RasterImage::pixelSize(*head))) return std::nullopt;
    const auto walk = CarvedFormatWalks::walkJPEGEndOffset(rule.reads, rule.footers, rule.candidate.startOffset,
                                                           std::min(rule.available, structureWalkLimit));
    if (const auto& walked = walk.end) {
        // Taken straight from the sweep's windows where they hold the whole photo.
        const auto decodes = [&] {
            const auto bytes = rule.reads.view(rule.candidate.startOffset, walked->length);
            return std::ssize(bytes) == walked->length && JPEGScanCheck::holdsTogether(bytes);
        };
        bool holdsTogether = false;
        bool leftToCaller = false;
        if (walked->reachedTrueEOI && !rule.validating) {
            switch (rule.candidate.pictureCheck) {
                case PictureCheck::here: holdsTogether = decodes(); break;
                case PictureCheck::byCaller: holdsTogether = leftToCaller = true; break;
                case PictureCheck::failed: break;
            }
        }
        Resolution resolution = holdsTogether
                                    ? rule.resolved(walked->length, RescueIntegrity::excellent)
                                    : rule.endedBy(walked->length, RescueIntegrity::partial, walk.segmentsLength);
        resolution.pictureUnchecked = leftToCaller;
        if (walked->skippedEXIFSegments > 0) resolution.notes += " \u2014 EXIF-safe full frame";
        return resolution;
    }
    if (const auto end = footerEnd(rule, std::min(rule.available, footerSearchLimit))) {
        return rule.endedBy(*end, RescueIntegrity::good, walk.segmentsLength);
    }
    // A photo without any end was cut: it keeps what lies up to the next file, within the guess,
    // or, where its data ran into bytes that cannot be read, at least what could be read of it.
    const std::int64_t kept = std::max(std::min(rule.available, partialGuess), walk.readableUpTo.value_or(0));
    return rule.endedBy(kept, RescueIntegrity::partial, std::min(walk.segmentsLength, kept));
}

// "ID3" turns up in random bytes every 16 MiB; only a sound tag followed by audio frames counts.
std::optional<Resolution> mpegAudio(const Rule& rule) {
    const auto end = CarvedFormatWalks::walkMPEGAudio(rule.reads, rule.candidate.startOffset, rule.available);
    if (!end) return std::nullopt;
    // Its last frame, which no header behind it vouches for, is its own by the length its header declares.
    if (!end->shortOfStatedLength && end->reachedEnd) return rule.declared(end->length, end->vouchedLength);
    const auto grade = end->shortOfStatedLength ? RescueIntegrity::partial : RescueIntegrity::good;
    return rule.endedBy(end->length, grade, end->vouchedLength);
}

// A document cut before any end its structure vouches for ends where its body stops holding
// together, and before the next file that begins in what survived of its last part.
std::optional<Resolution> pdf(const Rule& rule) {
    const std::uint64_t start = rule.candidate.startOffset;
    if (!CarvedFormatWalks::opensPDF(rule.reads, start, rule.available)) return std::nullopt;
    const std::int64_t limit = std::min(rule.available, footerSearchLimit);
    const auto end = CarvedFormatWalks::findPDFEnd(rule.reads, rule.footers, start, limit);
    if (end && !end->runsOn) {
        return end->vouched ? rule.resolved(end->length, end->integrity) : rule.endedBy(end->length, end->integrity, 0);
    }
    // Asked only whether a document begins here, it does.
    if (rule.validating) return rule.endedBy(limit, RescueIntegrity::partial, 0);
    const auto body = CarvedFormatWalks::walkPDFBody(rule.reads, rule.footers, start, limit);
    return rule.endedBy(std::max(body.length, end ? end->length : 0), RescueIntegrity::partial, body.checkedLength);
}

Resolution byFooter(const Rule& rule) {
    if (!rule.spec().footerBytes) return rule.guessed(std::min(rule.available, unboundedGuess));
    if (const auto end = footerEnd(rule, std::min(rule.available, footerSearchLimit))) {
        return rule.endedBy(*end, RescueIntegrity::excellent, std::ssize(rule.spec().headerBytes));
    }
    return rule.guessed(std::min(rule.available, partialGuess));
}

// Formats whose own structure says where they end and checks that they begin at all.
using StructureWalk = std::optional<CarvedStreamWalks::StructureEnd> (*)(const CarvedStreamWalks::Walk&,
                                                                        CarvedFooterSearch&);

template <auto walk>
std::optional<CarvedStreamWalks::StructureEnd> withoutFooters(const CarvedStreamWalks::Walk& w, CarvedFooterSearch&) {
    return walk(w);
}

const std::pair<std::string_view, StructureWalk> structureWalks[] = {
    {"mkv", withoutFooters<CarvedStreamWalks::walkMatroska>},
    {"flac", withoutFooters<CarvedStreamWalks::walkFLAC>},
    {"bz2", withoutFooters<CarvedStreamWalks::walkBZip2>},
    {"pst", withoutFooters<CarvedStreamWalks::readPSTHeader>},
    {"gif89a", withoutFooters<CarvedStreamWalks::walkGIF>},
    {"gif87a", withoutFooters<CarvedStreamWalks::walkGIF>},
    {"png", withoutFooters<CarvedStreamWalks::walkPNG>},
    {"xz", withoutFooters<CarvedStreamWalks::walkXZ>},
};

// Formats whose header alone shows whether such a file begins: one that does not check out is no
// such file at all, rather than one whose structure was lost (an Ogg file opens with the first
// page of a stream; a page from the middle of one, a cut file's last, begins none).
using LayoutWalk = std::optional<CarvedStreamWalks::StructureEnd> (*)(const CarvedStreamWalks::Walk&);
const std::pair<std::string_view, LayoutWalk> layoutWalks[] = {
    {"psd", CarvedStreamWalks::walkPSD},       {"jp2", CarvedStreamWalks::walkJP2},
    {"gzip", CarvedStreamWalks::walkGzip},     {"midi", CarvedStreamWalks::walkMIDI},
    {"7z", CarvedStreamWalks::walk7z},         {"rar5", CarvedStreamWalks::walkRAR},
    {"bplist", CarvedStreamWalks::walkBinaryPlist}, {"blender", CarvedStreamWalks::walkBlender},
    {"rtf", CarvedStreamWalks::walkRTF},       {"raf", CarvedStreamWalks::readRAFHeader},
    // Four signature bytes turn up in any stretch of random bytes: a TIFF is one only where its
    // first directory is sound.
    {"tiff_le", CarvedStreamWalks::walkTIFF},  {"tiff_be", CarvedStreamWalks::walkTIFF},
    {"cr2", CarvedStreamWalks::walkTIFF},      {"orf", CarvedStreamWalks::walkTIFF},
    {"rw2", CarvedStreamWalks::walkTIFF},
    {"ogg", CarvedStreamWalks::walkOgg},
    // A file only where a frame begins whose header and first block's header are sound: the sixteen
    // skippable-frame magics turn up four times in every GiB of random bytes, with no frame behind.
    {"zstd", CarvedStreamWalks::walkZstandard},
};

bool hasTIFFLayout(const FileSignatureSpec& spec) {
    return std::ranges::any_of(layoutWalks, [&](const auto& walk) {
        return walk.second == CarvedStreamWalks::walkTIFF && walk.first == spec.id;
    });
}

// Whole up to its end, or to where the size it declares for data that cannot be checked puts it.
Resolution byStructureEnd(const Rule& rule, const CarvedStreamWalks::StructureEnd& end) {
    const std::int64_t vouched = std::min(end.vouched, end.length);
    Resolution resolution;
    if (end.declaredEnd) {
        resolution = rule.declared(end.length, vouched);
        resolution.clearedSpaceEndsIt = end.zerosAreForeign;
    } else {
        resolution =
            rule.endedBy(end.length, end.whole ? RescueIntegrity::excellent : RescueIntegrity::partial, vouched);
        resolution.statedSize = end.statedLength;
    }
    resolution.ownParts = end.ownParts;
    return resolution;
}

// A file whose structure broke off was cut; one whose structure is not there at all (a stream cut
// inside its header) keeps a guessed length that hides nothing, as does a stray signature, which
// asked whether a file begins there does not count.
std::optional<Resolution> byStructure(const Rule& rule, StructureWalk walk) {
    const auto end = walk({rule.reads, rule.candidate.startOffset, rule.available, rule.validating}, rule.footers);
    if (!end) {
        if (rule.validating) return std::nullopt;
        return rule.guessed(std::min(rule.available, partialGuess));
    }
    return byStructureEnd(rule, *end);
}

std::optional<Resolution> resolveByFormat(const Rule& rule) {
    const std::string& id = rule.spec().id;
    for (const auto& [walkID, walk] : structureWalks) {
        if (id == walkID) return byStructure(rule, walk);
    }
    for (const auto& [walkID, walk] : layoutWalks) {
        if (id != walkID) continue;
        const auto end = walk({rule.reads, rule.candidate.startOffset, rule.available, rule.validating});
        if (!end) return std::nullopt;
        return byStructureEnd(rule, *end);
    }
    if (id == "jpeg") return jpeg(rule);
    if (id == "pdf") return pdf(rule);
    if (id == "mp3_id3") return mpegAudio(rule);
    if (id == "bmp") return bitmap(rule);
    if (id == "asf_wmv") return windowsMedia(rule);
    if (id == "ole_office") return compoundFile(rule);
    if (id == "sqlite") return database(rule);
    if (id == "zip_ooxml") return zipArchive(rule);
    for (const auto& field : sizeFields) {
        if (id == field.id) return bySizeField(rule, field);
    }
    if (std::ranges::find(boxChainIDs, id) != std::end(boxChainIDs)) return boxChain(rule);
    return byFooter(rule);
}

// The length and grade of the file at the candidate, after the common checks; nothing when no
// file of the row's format begins there. Asked whether a file begins there at all (`validating`),
// a short signature with a guessed length does not count: it would end a file at random bytes.
std::optional<Resolution> resolveLength(const CarveSourceReads& reads, CarvedFooterSearch& footers,
                                        const Candidate& candidate, bool validating) {
    const FileSignatureSpec& spec = candidate.spec;
    if (candidate.totalBytes <= candidate.startOffset) return std::nullopt;
    const std::uint64_t left = candidate.totalBytes - candidate.startOffset;
    const auto largest = static_cast<std::uint64_t>(std::max<std::int64_t>(spec.maxBytes, 0));
    const auto available = static_cast<std::int64_t>(std::min(left, largest));
    if (available < spec.minBytes) return std::nullopt;
    auto resolution = resolveByFormat(Rule{reads, footers, candidate, available, validating});
    if (!resolution || resolution->length < spec.minBytes || (validating && resolution->onlyByChance)) {
        return std::nullopt;
    }
    return resolution;
}

// Ends the file before the first file that begins past the bytes its structure accounts for and
// checks out on its own (of any category), and grades it as cut. Validating every signature hit
// in those bytes costs one pass of the candidate finder over them and a resolution per hit, and
// only for files whose structure does not vouch for their whole length.
// A guessed length is graded as cut but keeps its bytes: it hides nothing from the sweep, which
// lists the file inside it as well, and the kinds that only have a guess carry pictures of their
// own (a RAW file's preview, a FLAC file's cover, an office file's pictures) that no structure read
// here tells from a file behind them.
// Whether "Exif\0\0" stands right before the offset, as it does before the TIFF header of a
// photo's EXIF block (in an item of its own, or in a JPEG's APP1 segment).
bool opensEXIF(const CarveSourceReads& reads, std::uint64_t offset) {
    constexpr std::string_view identifier("Exif\0\0", 6);
    if (offset < identifier.size()) return false;
    const auto head = reads.readBytes(offset - identifier.size(), std::ssize(identifier));
    return head && std::equal(identifier.begin(), identifier.end(), head->begin(), head->end(),
                              [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// A file that begins inside a part the structure accounts for is that part's: anywhere in a
// checked part, and where it also ends inside it, in one of which only the head was checked (a
// maker's notes holding a preview). Of the latter, and of a TIFF in a box's data, the file's whole
// length is read.
void endBeforeNextFile(const CarveSourceReads& reads, CarvedFooterSearch& footers, const Candidate& candidate,
                       Resolution& resolution) {
    if (resolution.vouchedLength >= resolution.length) return;
    const std::uint64_t start = candidate.startOffset;
    auto& own = resolution.ownParts;
    const auto validates = [&](const FileSignatureSpec& spec, std::uint64_t offset) {
        const Candidate other{spec, offset, candidate.totalBytes, candidate.sourcePath, candidate.index,
                              candidate.enabledCategories};
        const auto at = static_cast<std::int64_t>(offset - start);
        const auto inside = std::ranges::find_if(own, [&](const auto& part) { return part.from <= at && at < part.to; });
        if (inside != own.end() && inside->checked) return false;
        const std::optional<std::int64_t> partEnd =
            inside != own.end() ? std::optional(inside->to) : std::nullopt;
        const bool embedded = !partEnd && resolution.tiffsInDataAreOwn && hasTIFFLayout(spec) && opensEXIF(reads, offset);
        const auto found = resolveLength(reads, footers, other, !partEnd && !embedded);
        // Read whole, it counts as a file no more than it would when only its start is looked at.
        if (!found || found->onlyByChance) return false;
        if (partEnd) return at + found->length > *partEnd;
        if (embedded) own.push_back({at, std::min(at + found->length, resolution.length), true});
        return !embedded;
    };
    const auto from = static_cast<std::uint64_t>(std::max<std::int64_t>(resolution.vouchedLength, 1));
    const auto next =
        footers.nextFileHeader(start + from, start + static_cast<std::uint64_t>(resolution.length), validates);
    std::ranges::sort(own, {}, &CarvedStreamWalks::OwnPart::from);
    if (!next) return;
    if (!resolution.lengthIsGuess) resolution.length = static_cast<std::int64_t>(*next - start);
    resolution.integrity = RescueIntegrity::partial;
    resolution.declaredEnd = false;
}

// The parts of the item past its vouched bytes that its structure accounts for, within its length.
std::vector<CarvedStreamWalks::OwnPart> ownPartsWithin(const Resolution& resolution) {
    std::vector<CarvedStreamWalks::OwnPart> parts;
    for (auto part : resolution.ownParts) {
        part.to = std::min(part.to, resolution.length);
        if (part.from < part.to) parts.push_back(part);
    }
    return parts;
}

// Looked for only where no next file cut the data short already, so that the search reads no more
// than the search for that file did: one header in every few KiB of a crafted medium, each naming
// data that run to its end, costs no more than the medium's size.
void cutWhereZerosTookItsPlace(const CarveSourceReads& reads, const Candidate& candidate, Resolution& resolution) {
    if (!resolution.zerosMeanCut || resolution.integrity == RescueIntegrity::partial ||
        resolution.vouchedLength >= resolution.length) {
        return;
    }
    const auto from = candidate.startOffset + static_cast<std::uint64_t>(resolution.vouchedLength);
    if (CarvedFormatWalks::findZeroFill(reads, from, resolution.length - resolution.vouchedLength)) {
        resolution.integrity = RescueIntegrity::partial;
        resolution.declaredEnd = false;
    }
}

// The words of the grade: what an end taken from a declared size, a cut or a guess rests on. Data that
// never hold a cluster of zeros end where one takes their place, also in front of a next file that
// cut them: searched only up to that file, which bounds the search by what the sweep reads anyway.
void nameWhatTheEndRestsOn(const CarveSourceReads& reads, const Candidate& candidate, Resolution& resolution) {
    if (resolution.lengthIsGuess) {
        resolution.notes += " \u2014 length guessed";
        return;
    }
    if (resolution.statedSize > resolution.length) {
        resolution.notes += fmt::format(" \u2014 {} of the {} bytes its header states", resolution.length,
                                        resolution.statedSize);
        return;
    }
    const auto from = candidate.startOffset + static_cast<std::uint64_t>(resolution.vouchedLength);
    const std::int64_t unchecked = resolution.length - resolution.vouchedLength;
    if (resolution.clearedSpaceEndsIt) {
        if (const auto zeros = CarvedFormatWalks::findZeroFill(reads, from, unchecked)) {
            resolution.length = resolution.vouchedLength + *zeros;
            resolution.integrity = RescueIntegrity::partial;
            resolution.declaredEnd = false;
            return;
        }
    }
    if (!resolution.declaredEnd) return;
    resolution.notes += fmt::format(" \u2014 end taken from its declared size of {} bytes ({} checked)",
                                    resolution.length, resolution.vouchedLength);
}

// A stated size vouches for no more than the structure inside it that was read and checked: a
// file whose last part only its size accounts for (the samples of a recording, the pixels of a
// bitmap, the pages of a database) may have been cut and its place taken by other bytes. Where
// nothing contradicts that size (no file begins inside it, the source holds all of it), its end is
// a declared one, and the grade says so.
void gradeOnlyWhatWasChecked(Resolution& resolution) {
    if (resolution.integrity != RescueIntegrity::excellent || resolution.vouchedLength >= resolution.length) return;
    resolution.integrity = RescueIntegrity::good;
    resolution.notes += fmt::format(" \u2014 only the first {} of {} bytes checked",
                                    resolution.vouchedLength, resolution.length);
}

}  // namespace

std::optional<CarvedCandidate> resolveCarvedCandidate(const CarveSourceReads& reads, CarvedFooterSearch& footers,
                                                      const Candidate& candidate) {
    auto resolution = resolveLength(reads, footers, candidate, false);
    if (!resolution) return std::nullopt;
    endBeforeNextFile(reads, footers, candidate, *resolution);
    cutWhereZerosTookItsPlace(reads, candidate, *resolution);
    nameWhatTheEndRestsOn(reads, candidate, *resolution);
    if (resolution->length < candidate.spec.minBytes) return std::nullopt;
    gradeOnlyWhatWasChecked(*resolution);

    std::optional<std::string> digest;
    if (candidate.pictureCheck != PictureCheck::byCaller) {
        digest = reads.sha256(candidate.startOffset, digestLength(resolution->length));
    }
    return CarvedCandidate{
        RecoverableFileItem(host::Uuid::random(), itemName(candidate.index, resolution->fileExtension),
                            resolution->fileExtension, resolution->category, RescueSourceKind::rawCarve,
                            candidate.sourcePath, std::nullopt, candidate.startOffset, resolution->length, std::nullopt,
                            resolution->integrity, std::move(digest), std::nullopt, resolution->notes),
        resolution->lengthIsGuess, resolution->pictureUnchecked, std::min(resolution->vouchedLength, resolution->length),
        ownPartsWithin(*resolution)};
}

std::int64_t hiddenLength(const CarvedCandidate& carved, const FileSignatureSpec& spec) {
    const std::int64_t length = carved.item.byteLength;
    if (carved.vouchedLength >= length) return std::max(length, spec.minBytes);
    return std::max<std::int64_t>(carved.vouchedLength, 1);
}

std::string itemName(std::int64_t index, const std::string& fileExtension) {
    return fmt::format("Carved_{:04d}.{}", index, fileExtension);
}

std::int64_t digestLength(std::int64_t itemLength) { return std::min(itemLength, digestLimit); }

}  // namespace pelorin::CarvedCandidateResolution
