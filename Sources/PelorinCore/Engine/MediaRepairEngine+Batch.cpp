// Repairing a list of files into one folder: each by the repair its content calls for, each under a
// name that replaces nothing already there, and each with its own report whatever happens.

#include <filesystem>
#include <system_error>

#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Engine/MediaRepairEngine.hpp"
#include "PelorinCore/Engine/MediaRepairFiles.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"

namespace pelorin {

namespace {

namespace fs = std::filesystem;
using mediarepair::unsuccessfulReport;

// Past this many taken names a random one is used, which keeps the search finite.
constexpr int mostNumberedNames = 9999;

std::string extensionOr(const fs::path& path, const char* fallback) {
    std::string extension = mediarepair::lowerCasedExtension(path);
    return extension.empty() ? fallback : extension;
}

// The extension follows what the repair writes, not always what came in: an extracted preview is a
// JPEG whatever the raw file was called. Archives and movies keep their own extension, so a "docx"
// repaired as an archive stays "docx"; the fallback serves inputs that have none.
std::string outputExtension(MediaRepairKind kind, const fs::path& input) {
    switch (kind) {
        case MediaRepairKind::jpegHeaderHeal:
        case MediaRepairKind::rawEmbeddedPreviewExtract:
            return "jpg";
        case MediaRepairKind::pngChunkHeal:
            return "png";
        case MediaRepairKind::pdfStructureHeal:
            return "pdf";
        case MediaRepairKind::zipArchiveReconstruct:
            return extensionOr(input, "zip");
        case MediaRepairKind::mp4MoovReconstruct:
        case MediaRepairKind::ffmpegRemux:
            break;
    }
    return extensionOr(input, "mp4");
}

// Links are not followed, so a dangling one also counts as taken. A path whose status cannot be
// told counts as taken too, since only a definite "not found" frees a name.
bool nameTaken(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// Tries "a_repaired.jpg", then "a_repaired_1.jpg", "a_repaired_2.jpg" and so on. When the folder
// does not exist the plain name comes back, and the failure shows up when the repair writes.
fs::path uniqueOutputURL(const fs::path& folder, const std::string& stem, const std::string& ext) {
    const fs::path plain = folder / (stem + "." + ext);
    if (!nameTaken(plain)) return plain;
    for (int n = 1; n <= mostNumberedNames; ++n) {
        fs::path numbered = folder / (stem + "_" + std::to_string(n) + "." + ext);
        if (!nameTaken(numbered)) return numbered;
    }
    return folder / (stem + "_" + host::Uuid::random().uuidString() + "." + ext);
}

// 0 stands for a size that could not be read, so that a report can still be made for a missing
// file.
std::int64_t sizeOnDisk(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

// The safety errors carry a message of their own for the user; other exceptions offer only what().
std::string localizedDescription(const std::exception& error) {
    if (const auto* refused = dynamic_cast<const RecoverySafetyError*>(&error)) return refused->localizedDescription();
    return error.what();
}

}  // namespace

// Each pass of the loop that completes adds exactly one report, so the reports stand in the order
// of the input paths. Files are handled one after another, and one that fails does not stop those
// behind it.
std::vector<MediaRepairReport> MediaRepairEngine::repairBatch(const std::vector<std::string>& inputPaths,
                                                              const std::string& referencePath,
                                                              const std::string& outputDirectory,
                                                              bool useFFmpegRemuxIfAvailable) const {
    std::error_code ignored;  // a folder that cannot be made fails each repair on its own
    fs::create_directories(outputDirectory, ignored);

    std::vector<MediaRepairReport> reports;
    for (const auto& inputPath : inputPaths) {
        const fs::path input(inputPath);
        const auto kind = detectRepairKind(inputPath);
        if (!kind) {
            const auto name = input.filename().string();
            // The kind is only a filler here, as none was detected and the report needs one. The
            // folder stands in for the output path because no output name has been chosen yet.
            reports.push_back(unsuccessfulReport(inputPath, outputDirectory, MediaRepairKind::jpegHeaderHeal,
                                                 sizeOnDisk(inputPath),
                                                 "Unsupported file format for auto-repair: " + name,
                                                 "Otomatik onarım için desteklenmeyen dosya biçimi: " + name));
            continue;
        }
        // Chosen just before the repair runs, so outputs of earlier passes are already on disk and
        // are seen. Two inputs named "a.jpg" from different folders give "a_repaired.jpg" and
        // "a_repaired_1.jpg"; had the first left no file, the second would get the plain name.
        const std::string output =
            uniqueOutputURL(outputDirectory, input.stem().string() + "_repaired", outputExtension(*kind, input))
                .string();
        // Failures come in two forms: a repair may return an unsuccessful report, which is passed
        // on as it is, or throw, which the handler below turns into a report.
        try {
            switch (*kind) {
                case MediaRepairKind::jpegHeaderHeal:
                    reports.push_back(repairJPEG(inputPath, output));
                    break;
                case MediaRepairKind::pngChunkHeal:
                    reports.push_back(repairPNG(inputPath, output));
                    break;
                case MediaRepairKind::rawEmbeddedPreviewExtract:
                    reports.push_back(extractRAWEmbeddedPreview(inputPath, output));
                    break;
                case MediaRepairKind::pdfStructureHeal:
                    reports.push_back(repairPDF(inputPath, output));
                    break;
                case MediaRepairKind::zipArchiveReconstruct:
                    reports.push_back(repairZIPArchive(inputPath, output));
                    break;
                case MediaRepairKind::mp4MoovReconstruct:
                case MediaRepairKind::ffmpegRemux:
                    // Both movie kinds need the reference's index, so its absence is reported here
                    // before either file is read. The report names the index rebuild even when the
                    // remux kind was detected.
                    if (referencePath.empty()) {
                        reports.push_back(unsuccessfulReport(
                            inputPath, output, MediaRepairKind::mp4MoovReconstruct, sizeOnDisk(inputPath),
                            "MP4/MOV repair requires a healthy reference video from the same camera.",
                            "MP4/MOV onarımı için aynı kameradan sağlam bir referans video seçmelisiniz."));
                    } else {
                        // The report may come back with the remux kind instead, when the optional
                        // ffmpeg pass succeeded.
                        reports.push_back(
                            repairTruncatedMP4(inputPath, referencePath, output, useFFmpegRemuxIfAvailable));
                    }
                    break;
            }
        } catch (const std::exception& error) {
            // Built once and placed in both languages' messages, so only the words in front of it
            // differ. The input size is given as 0 here, without asking the disk.
            const auto description = localizedDescription(error);
            reports.push_back(unsuccessfulReport(inputPath, output, *kind, 0, "Repair failed: " + description,
                                                 "Onarım başarısız: " + description));
        }
    }
    return reports;
}

}  // namespace pelorin
