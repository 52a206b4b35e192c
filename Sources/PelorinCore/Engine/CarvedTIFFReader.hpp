#pragma once
// Reads a carved TIFF, and the camera raw files laid out as one (their header's magic number
// aside): its directories, the values their entries point at, and whether those values and the
// image data they name hold what the entries say. Every read stays within the walk's limit, and a
// value is looked at through a few bytes (a JPEG is walked from its start to its end marker), so
// that what a crafted file claims costs little. All reads together, JPEG walks included, take in
// at most a few times the bytes the file can hold: a sound file's directories and values do not
// overlap, while a crafted one's may name one table of 1,024 entries from each of its directories.

#include <cstdint>
#include <optional>
#include <vector>

#include "PelorinCore/Engine/CarvedStreamWalks.hpp"

namespace pelorin::CarvedTIFF {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t headerLength = 8;

struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    // From the file's start: inside the entry, or where it points.
    std::int64_t valueAt = 0;
    std::int64_t valueBytes = 0;
    bool pointsAway() const { return valueBytes > 4; }
};

struct Directory {
    std::vector<Entry> entries;
    std::uint32_t next = 0;
    std::int64_t tableEnd = 0;
    const Entry* find(std::uint16_t tag) const;
};

// What a value's bytes say of it: nothing either way, that they cannot be what the entry says,
// that they are, every byte of them checked (a text ending in its NUL, a JPEG from its start to its
// end marker, rationals of a sound denominator), or that they open as such (a maker note, an XMP
// packet or a colour profile by its head) and the rest was not looked at.
enum class ValueCheck { none, fails, holds, opens };

class Reader {
public:
    // Nothing when no TIFF header (or that of a raw file of its layout) stands at the start.
    static std::optional<Reader> open(const CarvedStreamWalks::Walk& walk);

    std::int64_t firstDirectory() const { return first_; }
    std::int64_t limit() const { return walk_->limit; }

    // Nothing when the directory is not sound: 1 to 1,024 entries of known types in ascending tag
    // order, every value that does not fit its entry lying after the header and within the limit.
    std::optional<Directory> directory(std::int64_t at) const;
    // The first `most` values of a SHORT, LONG or IFD entry; nothing for other types or a short read.
    std::optional<std::vector<std::int64_t>> values(const Entry& entry, std::int64_t most) const;
    // The one value of a SHORT or LONG entry.
    std::optional<std::int64_t> value(const Entry& entry) const;
    ValueCheck check(const Entry& entry) const;
    // Whether [from, to) is a JPEG: its marker chain and scan data walked from its start of image to
    // its end marker, which stands at `to` or a few bytes of padding before it.
    bool holdsJPEG(std::int64_t from, std::int64_t to) const;
    // Where the marker segments in front of the first scan of the JPEG at `from` end (its tables,
    // its EXIF block and thumbnail): the bytes its marker chain checks, unlike the scan data,
    // whose walk shows only where they end.
    std::int64_t jpegSegmentsEnd(std::int64_t from, std::int64_t to) const;

private:
    Reader(const CarvedStreamWalks::Walk& walk, bool littleEndian)
        : walk_(&walk), little_(littleEndian), unread_(readsPerByte * walk.limit) {}
    static constexpr std::int64_t readsPerByte = 4;
    std::optional<Bytes> read(std::int64_t at, std::int64_t count) const;
    std::uint16_t u16(const Bytes& b, std::int64_t at) const;
    std::uint32_t u32(const Bytes& b, std::int64_t at) const;
    bool opensMakerNote(const Entry& entry) const;

    const CarvedStreamWalks::Walk* walk_;
    bool little_;
    std::int64_t first_ = 0;
    // The bytes reads may still take in; a read past it fails as one past the limit does.
    mutable std::int64_t unread_ = 0;
};

}  // namespace pelorin::CarvedTIFF
