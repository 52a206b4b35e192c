#include "PelorinCoreTests/Support/CraftedCarvingMedia.hpp"

#include <algorithm>
#include <span>

#include "PelorinCore/Engine/FormatChecksums.hpp"

namespace carving {
namespace {

std::uint32_t crc(const Bytes& bytes, std::size_t from, std::size_t to) {
    return pelorin::FormatChecksums::crc32(std::span(bytes).subspan(from, to - from));
}

// An EBML number of eight bytes.
ByteWriter& longSize(ByteWriter& w, std::uint64_t size) {
    w.raw({0x01});
    for (int shift = 48; shift >= 0; shift -= 8) w.raw({static_cast<std::uint8_t>(size >> shift)});
    return w;
}

}  // namespace

Bytes pngsWithFailingChunks(std::size_t size, std::size_t spacing) {
    Bytes medium(size, 0);
    for (std::size_t at = 0; at + spacing <= size; at += spacing) {
        ByteWriter w;
        w.raw({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}).be32(13).text("IHDR").be32(64).be32(64).raw({8, 2, 0, 0, 0});
        Bytes head = w.bytes();
        const std::uint32_t ihdrCRC = crc(head, 12, head.size());
        const auto chunkLength = static_cast<std::uint32_t>(size - at - head.size() - 4 - 8 - 4);
        head = ByteWriter().append(head).be32(ihdrCRC).be32(chunkLength).text("IDAT").bytes();
        std::copy(head.begin(), head.end(), medium.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Every chunk ends at the medium's end, where no CRC of any of them stands.
    std::fill(medium.end() - 4, medium.end(), 0x5A);
    return medium;
}

Bytes matroskasWithFailingClusters(std::size_t size, std::size_t spacing) {
    Bytes medium(size, 0);
    for (std::size_t at = 0; at + spacing <= size; at += spacing) {
        ByteWriter w;
        w.raw({0x1A, 0x45, 0xDF, 0xA3, 0x8B, 0x42, 0x82, 0x88}).text("matroska").raw({0x18, 0x53, 0x80, 0x67});
        const std::size_t segmentContent = at + w.bytes().size() + 8;
        longSize(w, size - segmentContent);
        w.raw({0x1F, 0x43, 0xB6, 0x75});
        const std::size_t clusterContent = at + w.bytes().size() + 8;
        longSize(w, size - clusterContent);
        w.raw({0xBF, 0x84, 0x12, 0x34, 0x56, 0x78});
        const Bytes head = w.bytes();
        std::copy(head.begin(), head.end(), medium.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return medium;
}

Bytes tiffSharingOneTable(std::size_t directories, std::size_t tableValues, bool strips) {
    constexpr std::size_t directoryLength = 2 + 3 * 12 + 4;
    const std::size_t tableAt = 8 + directories * directoryLength;
    const std::size_t dataAt = tableAt + 4 * tableValues;
    ByteWriter w;
    w.text("II").le16(42).le32(8);
    for (std::size_t d = 0; d < directories; ++d) {
        const auto next = d + 1 < directories ? static_cast<std::uint32_t>(8 + (d + 1) * directoryLength) : 0U;
        const auto count = static_cast<std::uint32_t>(tableValues);
        const auto table = static_cast<std::uint32_t>(tableAt);
        if (strips) {
            // Offsets and byte counts in one table: every strip starts where its count says it is long.
            w.le16(3).le16(256).le16(3).le32(1).le32(16).le16(273).le16(4).le32(count).le32(table);
            w.le16(279).le16(4).le32(count).le32(table);
        } else {
            w.le16(3).le16(256).le16(3).le32(1).le32(16).le16(257).le16(3).le32(1).le32(16);
            w.le16(330).le16(4).le32(count).le32(table);
        }
        w.le32(next);
    }
    for (std::size_t i = 0; i < tableValues; ++i) w.le32(strips ? 64 : 8);
    return w.padTo(dataAt + 4096, 0x33).bytes();
}

Bytes tiffsSharingOneJPEGStrip(std::size_t size, std::size_t spacing) {
    const std::size_t stripAt = size / 2;
    Bytes medium(size, 0);
    const Bytes jpeg = ByteWriter()
                           .raw({0xFF, 0xD8, 0xFF, 0xC3})
                           .be16(11)
                           .raw({8, 0, 16, 0, 16, 1, 1, 0x11, 0})
                           .raw({0xFF, 0xDA})
                           .be16(8)
                           .raw({1, 1, 0x00, 1, 0, 0})
                           .bytes();
    std::ranges::copy(jpeg, medium.begin() + static_cast<std::ptrdiff_t>(stripAt));
    // Scan data without an FF up to the medium's end: no marker ends them.
    std::fill(medium.begin() + static_cast<std::ptrdiff_t>(stripAt + jpeg.size()), medium.end(), 0x55);
    for (std::size_t at = 0; at + spacing <= stripAt; at += spacing) {
        const auto offset = static_cast<std::uint32_t>(stripAt - at);
        const auto length = static_cast<std::uint32_t>(size - stripAt);
        const Bytes tiff = ByteWriter()
                               .text("II")
                               .le16(42)
                               .le32(8)
                               .le16(3)
                               .le16(259).le16(3).le32(1).le32(7)
                               .le16(273).le16(4).le32(1).le32(offset)
                               .le16(279).le16(4).le32(1).le32(length)
                               .le32(0)
                               .bytes();
        std::ranges::copy(tiff, medium.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return medium;
}

}  // namespace carving
