#pragma once
// The system's own media tools, called by absolute path: they make the healthy files that the
// repair tests damage, and they judge whether a repaired file opens.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

inline const std::filesystem::path convertTool = "/usr/bin/convert";
inline const std::filesystem::path identifyTool = "/usr/bin/identify";
inline const std::filesystem::path ghostscriptTool = "/usr/bin/gs";
inline const std::filesystem::path qpdfTool = "/usr/bin/qpdf";
inline const std::filesystem::path zipTool = "/usr/bin/zip";
inline const std::filesystem::path unzipTool = "/usr/bin/unzip";
inline const std::filesystem::path ffmpegTool = "/usr/bin/ffmpeg";
inline const std::filesystem::path ffprobeTool = "/usr/bin/ffprobe";
inline const std::filesystem::path jpegtranTool = "/usr/bin/jpegtran";
inline const std::filesystem::path gzipTool = "/usr/bin/gzip";
inline const std::filesystem::path bzip2Tool = "/usr/bin/bzip2";
inline const std::filesystem::path xzTool = "/usr/bin/xz";
inline const std::filesystem::path zstdTool = "/usr/bin/zstd";
inline const std::filesystem::path parallelZstdTool = "/usr/bin/pzstd";
inline const std::filesystem::path sqliteTool = "/usr/bin/sqlite3";
inline const std::filesystem::path sevenZipTool = "/usr/bin/7z";
inline const std::filesystem::path pythonTool = "/usr/bin/python3";

struct ToolRun {
    int exitCode = -1;
    std::string standardOutput;  // the bytes as written
    std::string standardError;
};

// What the compressing tools are given to compress: `size` bytes of lines of numbers (which compress well) or of
// noise (which does not), the same for the same seed.
std::string sampleContent(std::size_t size, bool noise, unsigned seed);

// Runs the tool; a missing tool fails the calling test with a hint to run the set-up script.
ToolRun runMediaTool(const std::filesystem::path& tool, const std::vector<std::string>& arguments);

// Success when the tool exits with status 0 and says nothing on standard error.
testing::AssertionResult runsCleanly(const std::filesystem::path& tool, const std::vector<std::string>& arguments);

// Verdicts of the standard tools on a repaired file.
testing::AssertionResult imageOpens(const std::filesystem::path& file);      // identify, warnings count
testing::AssertionResult pdfChecksOut(const std::filesystem::path& file);    // qpdf --check
testing::AssertionResult archiveTestsOK(const std::filesystem::path& file);  // unzip -t
// Where ffprobe places each packet (a frame) of a recording, in the order of the file, and its
// size: in a Matroska file, the content of the block that holds it.
struct Packet {
    std::size_t at = 0;
    std::size_t size = 0;
};
std::vector<Packet> packets(const std::filesystem::path& recording);

// ffprobe decodes every frame of the first video stream; gives the number of frames.
testing::AssertionResult videoDecodes(const std::filesystem::path& file, int expectedFrames);

}  // namespace testsupport
