#pragma once
// A sample file of every kind the carving catalogue lists, each a few clusters long: made by the
// system's own tools where this machine has one for the kind (ImageMagick, ffmpeg live and piped,
// the compressors at several levels and thread counts, sqlite3, zip, Ghostscript, qpdf), laid out
// as cameras lay them out for raw photos, byte by byte where nothing here writes the kind. Whole
// ones, in several sizes and settings, for the kinds whose structure gives their exact end, and for
// the others a sound header followed by content.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PelorinCoreTests/Support/CarvedFileFixtures.hpp"

namespace carving {

// A file as one tool with one setting wrote it: "jpeg 640x480, quality 75".
struct KindForm {
    // What the file's end rests on: its structure checked to it, a size it declares for data that
    // cannot be checked, or nothing (a stream written to a pipe, whose size was never filled in).
    enum class End { checked, declared, unknown };

    std::string name;
    Bytes bytes;
    End end = End::checked;
};

struct KindSamples {
    // By catalogue id: files in the sizes and settings their producers write, which the carver
    // should find whole, to the byte, where their end is known; the first is the kind's plainest form.
    std::map<std::string, std::vector<KindForm>> whole;
    // By catalogue id: files whose end no structure gives, so the carver can only estimate it.
    std::map<std::string, Bytes> unbounded;
};

// `scratch` is a folder for the tools' output.
KindSamples kindSamples(const std::filesystem::path& scratch);

}  // namespace carving
