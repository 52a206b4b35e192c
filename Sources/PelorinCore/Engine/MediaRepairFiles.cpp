/*
 * Loads a media file into memory, offers the byte searches a repair needs, and turns the repaired
 * content into a file on disk plus a report. A success report starts as an unsuccessful one and is
 * then filled in, so the fields both share are set in one place. writeRepairedFile puts the output
 * in place before the report is built, because the digest is read back from the written file. It
 * does not compare the two paths itself, so refuseOverwriting has to run before it.
 */
#include "PelorinCore/Engine/MediaRepairFiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "HostPlatform/FileStorage.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"
#include "VyraKit/Localization/TextNormalization.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "VyraKit/Utilities/VyraChecksum.hpp"

namespace pelorin::mediarepair {

namespace {

// The error number is a parameter because callers pass errno at once, before building the message
// can change it.
[[noreturn]] void failReading(int error, const std::string& path) {
    throw std::system_error(error, std::generic_category(), "cannot read " + path);
}

}  // namespace

std::string lowerCasedExtension(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    // The dot is skipped only when there is an extension, since substr(1) on an empty view would
    // throw. "clip.MP4" gives "mp4".
    return vyra::lowercasedAscii(std::string_view(extension).substr(extension.empty() ? 0 : 1));
}

Bytes readWholeFile(const std::string& path) {
    const host::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.isOpen()) failReading(errno, path);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) failReading(errno, path);
    // A directory can be opened read-only, so it is refused here with a clear error.
    if (S_ISDIR(status.st_mode)) failReading(EISDIR, path);

    Bytes bytes;
    // The size is only a hint for the allocation. The loop below reads until end of file, so a
    // file that grew, shrank or reports size 0 still comes back as it was read.
    if (status.st_size > 0) bytes.reserve(static_cast<std::size_t>(status.st_size));
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            // A signal interrupted the read before it transferred anything, so the same read is
            // tried again.
            if (errno == EINTR) continue;
            failReading(errno, path);
        }
        if (got == 0) return bytes;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
}

void refuseOverwriting(const std::string& inputPath, const std::string& outputPath) {
    std::error_code error;
    // The comparison goes by file identity, so a link to the input is refused as well. If it
    // fails, as when the output does not exist yet, it returns false and the repair may go on.
    if (std::filesystem::equivalent(inputPath, outputPath, error)) {
        throw RecoverySafetyError(RecoverySafetyError::InvalidPath{outputPath});
    }
}

std::optional<std::size_t> findSequence(std::span<const std::uint8_t> pattern, std::span<const std::uint8_t> bytes,
                                        std::size_t start) {
    // start is compared with the size before the subtraction, which is unsigned and would
    // otherwise wrap. With 8 bytes, start 5 and a 4-byte pattern, only 3 bytes remain and nothing
    // is found.
    if (pattern.empty() || start > bytes.size() || bytes.size() - start < pattern.size()) return std::nullopt;
    const auto found =
        std::search(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(), pattern.begin(), pattern.end());
    if (found == bytes.end()) return std::nullopt;
    // The index counts from the beginning of bytes, not from start, so a caller can continue at
    // this index plus one.
    return static_cast<std::size_t>(found - bytes.begin());
}

std::optional<std::size_t> findLastSequence(std::span<const std::uint8_t> pattern,
                                            std::span<const std::uint8_t> bytes) {
    if (pattern.empty() || bytes.size() < pattern.size()) return std::nullopt;
    const auto found = std::find_end(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
    if (found == bytes.end()) return std::nullopt;
    return static_cast<std::size_t>(found - bytes.begin());
}

MediaRepairReport unsuccessfulReport(const std::string& inputPath, const std::string& outputPath, MediaRepairKind kind,
                                     std::int64_t inputBytes, std::string summaryEN, std::string summaryTR) {
    MediaRepairReport report;
    report.id = host::Uuid::random();
    report.inputPath = inputPath;
    report.outputPath = outputPath;
    report.kind = kind;
    // outputBytes, sha256 and diagnostics keep their defaults here; successfulReport sets them.
    report.succeeded = false;
    report.inputBytes = inputBytes;
    report.summaryEN = std::move(summaryEN);
    report.summaryTR = std::move(summaryTR);
    return report;
}

MediaRepairReport successfulReport(const std::string& inputPath, const std::string& outputPath, MediaRepairKind kind,
                                   std::int64_t inputBytes, RepairedContent content, std::int64_t outputBytes) {
    MediaRepairReport report = unsuccessfulReport(inputPath, outputPath, kind, inputBytes, std::move(content.summaryEN),
                                                  std::move(content.summaryTR));
    report.succeeded = true;
    report.outputBytes = outputBytes;
    // The output must already be in place. A digest that cannot be computed stays absent and
    // leaves the report successful.
    report.sha256 = outputDigest(outputPath);
    report.diagnostics = std::move(content.diagnostics);
    return report;
}

MediaRepairReport writeRepairedFile(const std::string& inputPath, const std::string& outputPath, MediaRepairKind kind,
                                    std::int64_t inputBytes, RepairedContent content) {
    host::writeFileAtomically(outputPath, std::span<const std::uint8_t>(content.bytes));
    // The size is taken before content is moved into the report call, as the moved-from vector
    // could no longer be relied on for it.
    const auto written = static_cast<std::int64_t>(content.bytes.size());
    return successfulReport(inputPath, outputPath, kind, inputBytes, std::move(content), written);
}

std::optional<std::string> outputDigest(const std::filesystem::path& path) {
    try {
        return vyra::VyraChecksum::sha256(path, 1'048'576);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace pelorin::mediarepair
