#pragma once
// Turns damaged media files (typically carved or copied from a failing drive) into usable copies:
// recognises the kind of file, repairs it by the rule for that kind and writes the result as a new
// file. Inputs are only read; an output path that names an input is refused. Every repair returns a
// report in English and Turkish with the output's size and SHA-256.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "PelorinCore/Models/MediaRepairReport.hpp"

namespace pelorin {

class MediaRepairEngine {
public:
    // One top-level ISO media box: its four type characters, where its header starts and its length
    // including the header.
    struct MP4BoxInfo {
        std::string type;
        std::int64_t offset = 0;
        std::int64_t size = 0;
        bool operator==(const MP4BoxInfo&) const = default;
    };

    // Where the optional remux tool lives, or absent when the system has none.
    using ToolLocator = std::function<std::optional<std::filesystem::path>()>;

    // Looks for ffmpeg through the binary locator when a remux is asked for, and for ffprobe to
    // check every rebuilt recording.
    MediaRepairEngine();
    explicit MediaRepairEngine(ToolLocator locateFFmpeg);
    MediaRepairEngine(ToolLocator locateFFmpeg, ToolLocator locateFFprobe);

    // From the first 64 bytes of the file, then from its extension; absent when neither tells.
    static std::optional<MediaRepairKind> detectRepairKind(const std::string& path);

    // The single-file repairs throw only when the input cannot be read, the output is refused or
    // cannot be written; input without the kind's start marker gives an unsuccessful report.
    MediaRepairReport repairJPEG(const std::string& inputPath, const std::string& outputPath) const;
    MediaRepairReport repairPNG(const std::string& inputPath, const std::string& outputPath) const;
    MediaRepairReport repairPDF(const std::string& inputPath, const std::string& outputPath) const;
    MediaRepairReport extractRAWEmbeddedPreview(const std::string& inputPath, const std::string& outputPath) const;

    // A recording whose index was never written: its payload in a fresh `mdat`, followed by the
    // `moov` of a healthy reference clip from the same camera with its chunk offsets shifted and its
    // samples cut to those whose bytes are present. The result counts only when ffprobe decodes its
    // first frames without complaint; otherwise it is removed and the report is unsuccessful. It is
    // reconstructed when the whole file decodes without complaint, else a partial rebuild whose
    // summary says how long and how many frames it plays.
    MediaRepairReport repairTruncatedMP4(const std::string& damagedPath, const std::string& referencePath,
                                         const std::string& outputPath, bool useFFmpegRemuxIfAvailable) const;
    // An archive rebuilt from the local headers that can still be found, with a new directory.
    MediaRepairReport repairZIPArchive(const std::string& inputPath, const std::string& outputPath) const;

    // One report per input, in input order, each output named "<stem>_repaired…" without replacing
    // anything in the folder. `referencePath` is the reference clip for videos ("" for none).
    // Never throws.
    std::vector<MediaRepairReport> repairBatch(const std::vector<std::string>& inputPaths,
                                               const std::string& referencePath, const std::string& outputDirectory,
                                               bool useFFmpegRemuxIfAvailable) const;

    static std::vector<MP4BoxInfo> inspectMP4Boxes(std::span<const std::uint8_t> bytes);
    // Shifts every `stco`/`co64` entry below the containers of `bytes` by `delta`, clamped to the
    // entry's range; returns how many entries it changed.
    static std::int64_t patchChunkOffsetAtoms(std::vector<std::uint8_t>& bytes, std::int64_t delta);

private:
    // Replaces `output` with ffmpeg's faststart copy of it; false when the tool is missing, fails
    // or leaves nothing, and the rebuilt file then stays as it is. Throws only when the move fails.
    bool remuxWithFFmpeg(const std::filesystem::path& output) const;
    // Absent when the rebuilt file's first frames play; else why it cannot be vouched for, in
    // English and Turkish.
    std::optional<std::pair<std::string, std::string>> unplayableReason(const std::filesystem::path& output) const;
    // The whole rebuilt file decoded by ffprobe: clean only when nothing was complained about.
    struct WholePlayback {
        bool clean = false;
        std::int64_t frames = 0;
        double seconds = 0;
        std::int64_t complaints = 0;
    };
    WholePlayback wholePlayback(const std::filesystem::path& output) const;

    ToolLocator locateFFmpeg_;
    ToolLocator locateFFprobe_;
};

}  // namespace pelorin
