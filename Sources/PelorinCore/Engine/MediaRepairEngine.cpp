/*
 * Decides which repair suits a file and sets up how the external tools are found. Detection reads
 * a short head of the file and looks for known signatures, then falls back on the extension when
 * the content settles nothing. The constructors chain into one that stores two locator callbacks,
 * by default lookups that run when called.
 */
#include "PelorinCore/Engine/MediaRepairEngine.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "PelorinCore/Engine/MediaRepairFiles.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "VyraKit/System/VyraBinaryLocator.hpp"

namespace pelorin {

namespace {

using mediarepair::findSequence;
using mediarepair::jpegStartOfImage;
using mediarepair::pngSignature;
using mediarepair::zipLocalHeaderSignature;

// Entries in these tables must be lower case and without a dot, because they are compared exactly
// with an extension that has been lower-cased.
constexpr std::array<std::string_view, 9> rawExtensions{"cr2", "cr3", "nef", "arw", "dng", "raf", "orf", "rw2", "pef"};
constexpr std::array<std::string_view, 5> movieExtensions{"mp4", "mov", "m4v", "3gp", "m4a"};
constexpr std::array<std::string_view, 8> zipExtensions{"zip",  "docx",  "xlsx",    "pptx",
                                                        "epub", "pages", "numbers", "key"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& table, std::string_view value) {
    return std::find(table.begin(), table.end(), value) != table.end();
}

// Up to the first 64 bytes; empty when the file cannot be opened or read.
std::vector<std::uint8_t> leadingBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes(64);
    // Close-on-exec keeps the descriptor from leaking into a child process started meanwhile.
    const host::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.isOpen()) return {};
    std::size_t filled = 0;
    // A read may return fewer bytes than asked for, so it is repeated until the buffer is full or
    // the file ends.
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        // A signal interrupted the read before any data arrived; this is no failure, so try again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {};
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    // A file shorter than the buffer must not leave padding zeros that would pass for content.
    bytes.resize(filled);
    return bytes;
}

// The view points into `bytes` and must not outlive it. A range past the end gives an empty view,
// which equals none of the names it is compared with.
std::string_view asciiAt(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t length) {
    if (bytes.size() < at + length) return {};
    return {reinterpret_cast<const char*>(bytes.data() + at), length};
}

// The order matters. A RAW extension wins over any signature, since RAW files share containers
// with other formats. The signature searches accept a match anywhere in the head, so a few stray
// bytes in front do no harm.
std::optional<MediaRepairKind> kindFromContent(const std::vector<std::uint8_t>& head, const std::string& extension) {
    if (contains(rawExtensions, extension)) return MediaRepairKind::rawEmbeddedPreviewExtract;
    if (asciiAt(head, 0, 15) == "FUJIFILMCCD-RAW") return MediaRepairKind::rawEmbeddedPreviewExtract;
    if (findSequence(pngSignature, head)) return MediaRepairKind::pngChunkHeal;
    if (findSequence(asciiBytes("%PDF-"), head)) return MediaRepairKind::pdfStructureHeal;
    if (findSequence(zipLocalHeaderSignature, head)) return MediaRepairKind::zipArchiveReconstruct;
    // The type follows the four-byte box size, so unlike the signatures it is checked at one fixed
    // place.
    const auto boxType = asciiAt(head, 4, 4);
    if (boxType == "ftyp" || boxType == "mdat" || boxType == "wide" || boxType == "free") {
        // In an `ftyp` box the major brand comes next, and this one marks a RAW photo stored in
        // the same box layout as a movie.
        if (asciiAt(head, 8, 4) == "crx ") return MediaRepairKind::rawEmbeddedPreviewExtract;
        return MediaRepairKind::mp4MoovReconstruct;
    }
    // Tested last because three bytes are the shortest pattern and the likeliest to turn up inside
    // another format.
    if (findSequence(jpegStartOfImage, head)) return MediaRepairKind::jpegHeaderHeal;
    return std::nullopt;
}

std::optional<MediaRepairKind> kindFromExtension(const std::string& extension) {
    if (extension == "jpg" || extension == "jpeg") return MediaRepairKind::jpegHeaderHeal;
    if (extension == "png") return MediaRepairKind::pngChunkHeal;
    if (extension == "pdf") return MediaRepairKind::pdfStructureHeal;
    if (contains(zipExtensions, extension)) return MediaRepairKind::zipArchiveReconstruct;
    // Matters only when the head was empty; otherwise kindFromContent has already tested this
    // table.
    if (contains(rawExtensions, extension)) return MediaRepairKind::rawEmbeddedPreviewExtract;
    if (contains(movieExtensions, extension)) return MediaRepairKind::mp4MoovReconstruct;
    return std::nullopt;
}

// The closure owns its copy of `name` and searches at each call, so a tool installed after
// construction can still be found.
MediaRepairEngine::ToolLocator systemTool(std::string name) {
    return [name = std::move(name)] { return vyra::VyraBinaryLocator::locate(name, host::Bundle::main()); };
}

}  // namespace

MediaRepairEngine::MediaRepairEngine() : MediaRepairEngine(systemTool("ffmpeg")) {}

MediaRepairEngine::MediaRepairEngine(ToolLocator locateFFmpeg)
    : MediaRepairEngine(std::move(locateFFmpeg), systemTool("ffprobe")) {}

MediaRepairEngine::MediaRepairEngine(ToolLocator locateFFmpeg, ToolLocator locateFFprobe)
    : locateFFmpeg_(std::move(locateFFmpeg)), locateFFprobe_(std::move(locateFFprobe)) {}

std::optional<MediaRepairKind> MediaRepairEngine::detectRepairKind(const std::string& path) {
    const std::string extension = mediarepair::lowerCasedExtension(path);
    const auto head = leadingBytes(path);
    if (!head.empty()) {
        // Content outranks the name: a PNG called photo.jpg gets the PNG repair.
        if (const auto kind = kindFromContent(head, extension)) return kind;
    }
    return kindFromExtension(extension);
}

}  // namespace pelorin
