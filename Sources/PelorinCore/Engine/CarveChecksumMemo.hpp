#pragma once
// The CRC-32 (zlib's, as PNG chunks and Matroska elements keep it) of stretches of a carving
// source. A crafted medium can put a header every few KiB, each naming a chunk that runs on for
// megabytes and fails its check: checked one by one, every stretch would be hashed again from each
// header. The memo keeps the CRC of a run of the source from an anchor to every 4 KiB boundary
// hashed so far; a stretch inside the run costs two CRC combinations and its unaligned ends, so a
// byte is hashed about once however many checks cover it. Its memory is 4 bytes per 4 KiB of the
// run, which never reaches past the source's end.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace pelorin {

class CarveChecksumMemo {
public:
    // The bytes a read of `count` bytes at `offset` delivered; fewer (or none) where the source
    // ends or cannot be read.
    using View = std::function<std::span<const std::uint8_t>(std::uint64_t offset, std::int64_t count)>;

    // The CRC-32 of [offset, offset + count); nothing when not all of those bytes can be read.
    std::optional<std::uint32_t> crc32(std::uint64_t offset, std::int64_t count, const View& view);

private:
    // The CRC of [anchor_, boundary) for each 4 KiB boundary from the anchor on, and whether the
    // run is hashed as far as it can be read.
    std::optional<std::uint32_t> prefix(std::uint64_t boundary, const View& view);
    std::uint64_t runEnd() const;

    std::uint64_t anchor_ = 0;
    std::vector<std::uint32_t> prefixes_;
    bool unreadablePastRun_ = false;
};

}  // namespace pelorin
