#include "PelorinCoreTests/Support/CraftedCarvingMedia.hpp"

#include <algorithm>
#include <optional>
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

// A block of the older RAR layout: its header's CRC-16, type, flags and size, and with a size of
// 11 the size of data that follow it.
Bytes olderRARBlock(std::uint8_t type, std::uint16_t flags, std::uint16_t size, std::uint32_t data) {
    ByteWriter w;
    w.le16(0).raw({type}).le16(flags).le16(size);
    if (size >= 11) w.le32(data);
    Bytes block = w.padTo(size, 0).bytes();
    const auto sum = crc(block, 2, block.size()) & 0xFFFF;
    block[0] = static_cast<std::uint8_t>(sum);
    block[1] = static_cast<std::uint8_t>(sum >> 8);
    return block;
}

// A block of the newer layout: its CRC-32, header size, type and flags, and with `data` a data
// area of that size (a four-byte number).
Bytes newerRARBlock(std::uint8_t type, std::optional<std::uint32_t> data) {
    ByteWriter header;
    header.raw({type, static_cast<std::uint8_t>(data ? 0x02 : 0x00)});
    if (data) {
        const std::uint32_t d = *data;
        header.raw({static_cast<std::uint8_t>(d | 0x80), static_cast<std::uint8_t>(d >> 7 | 0x80),
                    static_cast<std::uint8_t>(d >> 14 | 0x80), static_cast<std::uint8_t>(d >> 21 & 0x7F)});
    }
    Bytes block = ByteWriter().le32(0).raw({static_cast<std::uint8_t>(header.bytes().size())}).append(header.bytes()).bytes();
    const std::uint32_t sum = crc(block, 4, block.size());
    for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum >> (8 * i));
    return block;
}

// A picture that decodes, of `bytes` bytes: padded with comment segments behind the start of the
// image, the first of which opens with `comment`.
Bytes paddedPicture(std::size_t bytes, const Bytes& comment) {
    constexpr std::size_t segmentHeader = 4;
    constexpr std::size_t largestSegment = 0xFFFF + 2;
    const Bytes photo = jpeg(false);
    ByteWriter w;
    w.raw({0xFF, 0xD8});
    const std::size_t commentAt = w.bytes().size() + segmentHeader;
    // Segments of at least a header each: none leaves fewer bytes than that behind.
    for (std::size_t left = bytes - photo.size(); left > 0;) {
        const std::size_t segment = left <= largestSegment                    ? left
                                    : left - largestSegment >= segmentHeader ? largestSegment
                                                                             : largestSegment / 2;
        w.raw({0xFF, 0xFE}).be16(static_cast<std::uint32_t>(segment - 2)).fill(segment - segmentHeader, 0x20);
        left -= segment;
    }
    Bytes picture = w.append(Bytes(photo.begin() + 2, photo.end())).bytes();
    std::ranges::copy(comment, picture.begin() + static_cast<std::ptrdiff_t>(commentAt));
    return picture;
}

// The boxes an MP4 recording opens with, up to a padding box of `paddingBytes` bytes.
Bytes recordingHead(std::size_t paddingBytes) {
    return ByteWriter()
        .be32(20).text("ftypisom").be32(0x200).text("isom")
        .be32(16).text("moov").be32(8).text("udta")
        .be32(static_cast<std::uint32_t>(paddingBytes)).text("free")
        .bytes();
}

}  // namespace

Bytes rarsJoiningOneChain(std::size_t size, std::size_t spacing, bool older) {
    const std::size_t chainAt = size / 2;
    Bytes medium(size, 0);
    const Bytes small = older ? olderRARBlock(0x79, 0, 7, 0) : newerRARBlock(2, std::nullopt);
    for (std::size_t at = chainAt; at + small.size() <= size; at += small.size()) {
        std::ranges::copy(small, medium.begin() + static_cast<std::ptrdiff_t>(at));
    }
    for (std::size_t at = 0; at + spacing <= chainAt; at += spacing) {
        ByteWriter w;
        if (older) {
            w.text("Rar!").raw({0x1A, 0x07, 0x00}).append(olderRARBlock(0x73, 0, 13, 0));
            const std::size_t jumpEnd = at + w.bytes().size() + 11;
            w.append(olderRARBlock(0x75, 0x8000, 11, static_cast<std::uint32_t>(chainAt - jumpEnd)));
        } else {
            w.text("Rar!").raw({0x1A, 0x07, 0x01, 0x00}).append(newerRARBlock(1, std::nullopt));
            const std::size_t jumpEnd = at + w.bytes().size() + newerRARBlock(3, 0).size();
            w.append(newerRARBlock(3, static_cast<std::uint32_t>(chainAt - jumpEnd)));
        }
        std::ranges::copy(w.bytes(), medium.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return medium;
}

Bytes matroskasJoiningOneChain(std::size_t size, std::size_t spacing, MatroskaChainParent parent) {
    const std::size_t chainAt = size / 2;
    Bytes medium(size, 0);
    ByteWriter holder;  // the element of the parent's kind, running to the end; a block group stands in a cluster
    if (parent == MatroskaChainParent::blockGroup) {
        longSize(holder.raw({0x1F, 0x43, 0xB6, 0x75}), size - chainAt - 12);
        longSize(holder.raw({0xA0}), size - chainAt - 21);
    } else if (parent != MatroskaChainParent::segment) {
        const bool cluster = parent == MatroskaChainParent::cluster;
        longSize(holder.append(cluster ? Bytes{0x1F, 0x43, 0xB6, 0x75} : Bytes{0x12, 0x54, 0xC3, 0x67}),
                 size - chainAt - 12);
    }
    std::ranges::copy(holder.bytes(), medium.begin() + static_cast<std::ptrdiff_t>(chainAt));
    // Void elements of no content, two bytes each, to the end.
    for (std::size_t at = chainAt + holder.bytes().size(); at + 2 <= size; at += 2) {
        medium[at] = 0xEC;
        medium[at + 1] = 0x80;
    }
    for (std::size_t at = 0; at + spacing <= chainAt; at += spacing) {
        ByteWriter w;
        w.raw({0x1A, 0x45, 0xDF, 0xA3, 0x8B, 0x42, 0x82, 0x88}).text("matroska").raw({0x18, 0x53, 0x80, 0x67});
        w.raw({0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEC});  // a segment of unknown size, a void
        longSize(w, chainAt - (at + w.bytes().size() + 8));
        std::ranges::copy(w.bytes(), medium.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return medium;
}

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

Bytes recordingsSharingOneChainOfPictures(std::size_t size, std::size_t spacing, std::size_t frameBytes,
                                          std::size_t lastFrameBytes) {
    constexpr std::size_t boxHeader = 8;
    const std::size_t chainAt = size / 2;
    const std::size_t mediaDataAt = chainAt - boxHeader;
    const std::size_t frames = (size - chainAt - lastFrameBytes) / frameBytes;
    Bytes medium(size, 0);
    const std::size_t mediaData = frames * frameBytes + lastFrameBytes;
    std::ranges::copy(ByteWriter().be32(static_cast<std::uint32_t>(boxHeader + mediaData)).text("mdat").bytes(),
                      medium.begin() + static_cast<std::ptrdiff_t>(mediaDataAt));
    const Bytes frame = paddedPicture(frameBytes, {});
    for (std::size_t i = 0; i < frames; ++i) {
        std::ranges::copy(frame, medium.begin() + static_cast<std::ptrdiff_t>(chainAt + i * frameBytes));
    }
    // The last one's comment holds the start of another recording.
    std::ranges::copy(paddedPicture(lastFrameBytes, recordingHead(1024)),
                      medium.begin() + static_cast<std::ptrdiff_t>(chainAt + frames * frameBytes));
    for (std::size_t at = 0; at + spacing <= chainAt; at += spacing) {
        std::ranges::copy(recordingHead(mediaDataAt - at - 36), medium.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return medium;
}

const char* chainedStreamID(ChainedStream kind) {
    switch (kind) {
        case ChainedStream::zstandard: return "zstd";
        case ChainedStream::gzip: return "gzip";
        case ChainedStream::xz: return "xz";
        case ChainedStream::sevenZip: return "7z";
        case ChainedStream::jpeg2000: return "jp2";
        case ChainedStream::gif: return "gif89a";
    }
    return "";
}

namespace {

// The head of one file of the chained medium at `at`, whose chain continues `spacing` bytes on
// where the next file's own begins (the last file's runs on to `size`).
Bytes chainedHead(ChainedStream kind, std::size_t at, std::size_t size, std::size_t spacing) {
    const bool last = at + 2 * spacing > size;
    const auto toEnd = static_cast<std::uint32_t>(size - at);
    ByteWriter w;
    switch (kind) {
        case ChainedStream::zstandard: {
            // No checksum or content size, a window of 128 KiB; a raw block of the spacing, less
            // its header, to the next frame's first block; the last one's to the end, and last.
            const std::uint32_t content = last ? toEnd - 9 : static_cast<std::uint32_t>(spacing - 3);
            const std::uint32_t block = content << 3 | (last ? 1 : 0);
            w.raw({0x28, 0xB5, 0x2F, 0xFD, 0x00, 0x38}).raw({static_cast<std::uint8_t>(block),
                                                             static_cast<std::uint8_t>(block >> 8),
                                                             static_cast<std::uint8_t>(block >> 16)});
            break;
        }
        case ChainedStream::gzip: {
            // A stored block of the spacing, less its header, to the next member's first; the last
            // member's last block ends eight bytes before the end, where its trailer fails.
            const std::uint32_t length = last ? toEnd - 10 - 5 - 8 : static_cast<std::uint32_t>(spacing - 5);
            w.raw({0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 3}).raw({static_cast<std::uint8_t>(last ? 1 : 0)});
            w.le16(length).le16(~length & 0xFFFF);
            break;
        }
        case ChainedStream::xz: {
            // No check; a block header naming LZMA2; an uncompressed chunk that resets the
            // dictionary, to the next stream's first chunk, or to an end marker at the last byte.
            w.raw({0xFD, '7', 'z', 'X', 'Z', 0, 0, 0}).le32(pelorin::FormatChecksums::crc32(Bytes{0, 0}));
            Bytes header{0x02, 0x00, 0x21, 0x01, 0x00, 0, 0, 0};
            const std::uint32_t headerCRC = pelorin::FormatChecksums::crc32(header);
            w.append(header).le32(headerCRC);
            const std::uint32_t chunk = last ? toEnd - 24 - 3 - 1 : static_cast<std::uint32_t>(spacing - 3);
            w.raw({0x01}).be16(chunk - 1);
            break;
        }
        case ChainedStream::sevenZip: {
            // The archive's header named as the rest of the medium, under a CRC it does not have.
            Bytes fields = ByteWriter().le32(0).le32(0).le32(toEnd - 32).le32(0).le32(0x5A5A5A5A).bytes();
            w.raw({'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4});
            w.le32(pelorin::FormatChecksums::crc32(fields)).append(fields);
            break;
        }
        case ChainedStream::jpeg2000:
            // The signature and file type boxes, a codestream box to the end of the file, a start
            // of codestream and a tile-part that states no length.
            w.be32(12).text("jP  ").raw({0x0D, 0x0A, 0x87, 0x0A}).be32(20).text("ftypjp2 ").be32(0).text("jp2 ");
            w.be32(0).text("jp2c").raw({0xFF, 0x4F, 0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 0, 0, 1});
            break;
        case ChainedStream::gif:
            // No colour table; a comment whose sub-blocks of 255 bytes reach the next file's first.
            w.text("GIF89a").le16(1).le16(1).raw({0, 0, 0}).raw({0x21, 0xFE, 0xFF});
            break;
    }
    return w.bytes();
}

}  // namespace

Bytes streamsJoiningOneChain(ChainedStream kind, std::size_t size, std::size_t spacing) {
    Bytes medium(size, 0x11);
    for (std::size_t at = 0; at + spacing <= size; at += spacing) {
        const Bytes head = chainedHead(kind, at, size, spacing);
        std::ranges::copy(head, medium.begin() + static_cast<std::ptrdiff_t>(at));
        if (kind == ChainedStream::gif) {
            // Every sub-block 255 bytes long: the next size byte 256 bytes on.
            for (std::size_t size_at = at + head.size() - 1 + 256; size_at < std::min(size, at + spacing + 15);
                 size_at += 256) {
                medium[size_at] = 0xFF;
            }
        }
    }
    if (kind == ChainedStream::xz) medium.back() = 0x00;  // the last chunk's end marker
    return medium;
}

}  // namespace carving
