#pragma once
// Media crafted to make a carver's work or memory grow faster than their size: a header every few
// KiB whose file names a checked stretch (a PNG chunk, a Matroska element under a CRC-32) running
// to the medium's end that fails its check, TIFFs whose directories all name one huge table, and
// TIFFs that all name one long JPEG strip, archives whose block chains all join one, and recordings
// whose media data all are one chain of pictures, and streams whose blocks all join one.

#include <cstddef>

#include "PelorinCoreTests/Support/CarvedFileFixtures.hpp"

namespace carving {

// `size` bytes of zeros with a PNG (or Matroska) header every `spacing` bytes, each file's chunk
// (or CRC-guarded cluster) running to the end under a wrong CRC.
Bytes pngsWithFailingChunks(std::size_t size, std::size_t spacing);
Bytes matroskasWithFailingClusters(std::size_t size, std::size_t spacing);

// A TIFF whose `directories` directories all point their sub-image tag at one table of `tableValues`
// directory offsets (each naming the first directory), or, with `strips`, all name one table of
// `tableValues` strips.
Bytes tiffSharingOneTable(std::size_t directories, std::size_t tableValues, bool strips);

// `size` bytes with a TIFF every `spacing` bytes in the first half, each naming one JPEG strip that
// fills the second half: its scan data run to the medium's end without an end marker.
Bytes tiffsSharingOneJPEGStrip(std::size_t size, std::size_t spacing);

// `size` bytes with a RAR archive (of the older layout or the newer) every `spacing` bytes in the
// first half, each of whose second block's data lead to one chain of small blocks that fills the
// second half and has no end-of-archive block.
Bytes rarsJoiningOneChain(std::size_t size, std::size_t spacing, bool older);

// Where the chain of `matroskasJoiningOneChain` lies: in the segment itself, in one cluster, in one
// block group of one cluster, or in one tags element.
enum class MatroskaChainParent { segment, cluster, blockGroup, tags };

// `size` bytes with a Matroska file every `spacing` bytes in the first half, each segment (of
// unknown size) opening with a void element that leads to one chain of two-byte void elements
// filling the second half, or to the one element of the parent's kind holding that chain.
Bytes matroskasJoiningOneChain(std::size_t size, std::size_t spacing, MatroskaChainParent parent);

// `size` bytes with an MP4 recording every `spacing` bytes in the first half, each of whose padding
// boxes leads to one media data box that fills the second half with pictures of `frameBytes` bytes
// and a last one of `lastFrameBytes`, each decoding and ending where the next begins. The last one's
// comment holds the start of another recording, which ends each of the others there.
Bytes recordingsSharingOneChainOfPictures(std::size_t size, std::size_t spacing, std::size_t frameBytes,
                                          std::size_t lastFrameBytes);

// The kinds of stream `streamsJoiningOneChain` makes, and the catalogue row of each.
enum class ChainedStream { zstandard, gzip, xz, sevenZip, jpeg2000, gif };
const char* chainedStreamID(ChainedStream kind);

// `size` bytes of 0x11 with a file of the kind every `spacing` bytes (a multiple of 256, at most
// 64 KiB), whose blocks join one chain that runs to the medium's end: a Zstandard frame whose raw
// blocks each end where the next frame's first begins, a gzip member of stored blocks laid out
// the same way, an XZ block whose LZMA2 chunks do, a 7z archive whose start header names the rest
// of the medium as its header (under a wrong CRC), a JPEG 2000 file whose one tile-part states no
// length and has no end marker, a GIF whose comment's sub-blocks do not end.
Bytes streamsJoiningOneChain(ChainedStream kind, std::size_t size, std::size_t spacing);

}  // namespace carving
