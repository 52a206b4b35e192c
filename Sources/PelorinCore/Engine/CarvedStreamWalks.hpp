#pragma once
// Walks that tell where a carved file of a short-signature format ends by its own structure: the
// IFDs of a TIFF, the element tree of a Matroska file, FLAC's metadata and frames, Ogg's pages,
// the blocks of bzip2, Zstandard and XZ streams, GIF's block chain, PNG's chunks and a PST's
// header. Each first checks that such a file begins at the start at all (a sound header, a
// checksum where the format has one), since four signature bytes turn up in any stretch of random
// bytes. Offsets and lengths are counted from the start; reads go through the scan's source reads.

#include <cstdint>
#include <optional>
#include <vector>

#include "PelorinCore/Engine/CarveSourceReads.hpp"
#include "PelorinCore/Engine/CarvedFooterSearch.hpp"

namespace pelorin::CarvedStreamWalks {

// Bytes of a file past those its structure vouches for from its start that the structure still
// accounts for: a value or an image the walk checked whole (`checked`), or one of which only the
// head was checked, whose rest holds only what ends inside it (a maker's notes with a preview).
struct OwnPart {
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool checked = true;
};

struct StructureEnd {
    // As far as the structure reaches (a stated size included), within the walk's limit.
    std::int64_t length = 0;
    // The bytes that the structure checked or encloses: another file may begin past them.
    std::int64_t vouched = 0;
    // The structure reached its own end; false when it broke off (the file was cut or overwritten).
    bool whole = false;
    // Whole, and the bytes past `vouched` are the file's by a size it declares (image data that
    // cannot be checked), which nothing checked contradicts.
    bool declaredEnd = false;
    // And those data never hold a cluster of zeros (a raw photo's sensor data): where one stands,
    // the file was cut.
    bool zerosAreForeign = false;
    // The length its header states, where the walk's limit (the source's end) cut it shorter.
    std::int64_t statedLength = 0;
    // Past `vouched`, in ascending order.
    std::vector<OwnPart> ownParts{};
};

// What a walk is asked: only whether a file begins at the start (`headerOnly`, then the length is
// the limit), or where it ends.
struct Walk {
    const CarveSourceReads& reads;
    std::uint64_t start;
    std::int64_t limit;
    bool headerOnly = false;
};

// Nothing when no file of the format begins at the start.
std::optional<StructureEnd> walkTIFF(const Walk& walk);
std::optional<StructureEnd> walkMatroska(const Walk& walk);
std::optional<StructureEnd> walkFLAC(const Walk& walk);
std::optional<StructureEnd> walkOgg(const Walk& walk);
std::optional<StructureEnd> walkBZip2(const Walk& walk);
std::optional<StructureEnd> walkZstandard(const Walk& walk);
std::optional<StructureEnd> walkXZ(const Walk& walk);
std::optional<StructureEnd> walkGIF(const Walk& walk);
std::optional<StructureEnd> walkPNG(const Walk& walk);
std::optional<StructureEnd> readPSTHeader(const Walk& walk);

}  // namespace pelorin::CarvedStreamWalks
