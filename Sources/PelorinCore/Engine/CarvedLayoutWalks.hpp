#pragma once
// Walks for kinds whose end no footer marks but whose own layout does: a Photoshop document's
// sections and its image data, a JPEG 2000 file's boxes and codestream, a gzip member up to its
// trailer, a MIDI file's track chunks, a 7-Zip archive's start header and the header it names,
// a RAR archive's block chain, a binary property list's trailer, a Blender file's block chain, an
// RTF document's groups and the parts a Fujifilm raw file's header lists.
// Each answers as the stream walks do: nothing when no such file begins at the start.

#include "PelorinCore/Engine/CarvedStreamWalks.hpp"

namespace pelorin::CarvedStreamWalks {

std::optional<StructureEnd> walkPSD(const Walk& walk);
std::optional<StructureEnd> walkJP2(const Walk& walk);
std::optional<StructureEnd> walkGzip(const Walk& walk);
std::optional<StructureEnd> walkMIDI(const Walk& walk);
std::optional<StructureEnd> walk7z(const Walk& walk);
std::optional<StructureEnd> walkRAR(const Walk& walk);
std::optional<StructureEnd> walkBinaryPlist(const Walk& walk);
std::optional<StructureEnd> walkBlender(const Walk& walk);
std::optional<StructureEnd> walkRTF(const Walk& walk);
std::optional<StructureEnd> readRAFHeader(const Walk& walk);

}  // namespace pelorin::CarvedStreamWalks
