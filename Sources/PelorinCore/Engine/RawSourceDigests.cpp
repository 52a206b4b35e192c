/*
 * Hashes a byte range or a list of extents in bounded pieces, so memory use does not grow with the
 * length. Both overloads settle the block size once, then digestRange feeds what preadAligned
 * delivers into one running digest. The extent overload also carries a byte budget from extent to
 * extent.
 */
#include <algorithm>
#include <array>

#include "PelorinCore/Engine/AlignedBuffer.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "VyraKit/Utilities/VyraSha256Stream.hpp"

namespace pelorin::RawSourceReader {
namespace {

constexpr std::int64_t readChunk = 131'072;
constexpr std::int64_t zeroChunk = 65'536;
// Aligned for every block size a device may report, so uncached reads go straight into it.
constexpr std::size_t chunkAlignment = 65'536;

// Feeds up to `wanted` bytes at `offset` to the digest; returns how many arrived before the end of
// the source or a read error.
std::int64_t digestRange(vyra::VyraSha256Stream& digest, AlignedBuffer& chunk, int fd, std::uint64_t offset,
                         std::int64_t wanted, std::int64_t block) {
    std::int64_t fed = 0;
    while (fed < wanted) {
        const std::int64_t n = preadAligned(fd, chunk.data(), std::min(wanted - fed, readChunk), offset, block);
        // Zero is the end of the source and a negative value an error; a short read just continues
        // at the byte after it.
        if (n < 1) break;
        digest.update(chunk.data(), static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
        fed += n;
    }
    return fed;
}

}  // namespace

std::string computeSHA256(int fd, std::uint64_t offset, std::int64_t length, std::int64_t maxBytes,
                          std::optional<std::int64_t> blockSizeHint) {
    // Settled before the loop, since preadAligned would otherwise probe the descriptor again for
    // every chunk.
    const std::int64_t block = blockSizeHint ? *blockSizeHint : blockSize(fd);
    vyra::VyraSha256Stream digest;
    const std::int64_t wanted = std::min(length, maxBytes);
    if (wanted > 0) {
        AlignedBuffer chunk(readChunk, chunkAlignment);
        digestRange(digest, chunk, fd, offset, wanted, block);
    }
    return digest.hexDigest();
}

std::string computeSHA256(int fd, const std::vector<FileByteExtent>& extents, std::int64_t maxBytes,
                          std::optional<std::int64_t> blockSizeHint) {
    const std::int64_t block = blockSizeHint ? *blockSizeHint : blockSize(fd);
    vyra::VyraSha256Stream digest;
    // The budget spans all extents: with maxBytes 100 and extents of 60 and 70 bytes, the second
    // gives only 40. A negative limit counts as 0.
    std::int64_t budget = std::max<std::int64_t>(maxBytes, 0);
    AlignedBuffer chunk(readChunk, chunkAlignment);
    static const std::array<std::uint8_t, zeroChunk> zeros{};
    for (const auto& extent : extents) {
        if (budget <= 0) break;
        if (extent.length <= 0) continue;
        const std::int64_t wanted = std::min(budget, extent.length);
        if (extent.isSparse) {
            // Zeros are fed without reading the source: 150,000 sparse bytes go in as 65,536,
            // 65,536 and 18,928.
            for (std::int64_t fed = 0; fed < wanted;) {
                const std::int64_t piece = std::min(wanted - fed, zeroChunk);
                digest.update(zeros.data(), static_cast<std::size_t>(piece));
                fed += piece;
            }
            budget -= wanted;
        } else {
            // Only bytes that arrived are charged, so what a failing extent did not deliver stays
            // available to later ones.
            budget -= digestRange(digest, chunk, fd, extent.offset, wanted, block);
        }
    }
    return digest.hexDigest();
}

}  // namespace pelorin::RawSourceReader
