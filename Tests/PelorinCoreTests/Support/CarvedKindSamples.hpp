#pragma once
// A sample file of every kind the carving catalogue lists, each a few clusters long: made by the
// system's own tools where this machine has one for the kind (ImageMagick, ffmpeg, the
// compressors, sqlite3, zip, Ghostscript), byte by byte where none writes it. Whole ones for the
// kinds whose structure gives their exact end, and for the others a sound header followed by
// content; and a few more ways files of some kinds are written, to be cut.

#include <filesystem>
#include <map>
#include <string>

#include "PelorinCoreTests/Support/CarvedFileFixtures.hpp"

namespace carving {

struct KindSamples {
    // By catalogue id: files the carver should find whole, to the byte.
    std::map<std::string, Bytes> whole;
    // By catalogue id: files whose end no structure gives, so the carver can only estimate it.
    std::map<std::string, Bytes> unbounded;
    // By a name of their own: files of the kinds above written another way (an index in front of a
    // recording's data, an MP3 without a frame count), which only matter cut.
    std::map<std::string, Bytes> otherForms;
};

// `scratch` is a folder for the tools' output.
KindSamples kindSamples(const std::filesystem::path& scratch);

}  // namespace carving
