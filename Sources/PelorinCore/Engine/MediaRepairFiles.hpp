#pragma once
// What every media repair shares: reading the input whole, refusing an output that would replace
// an input, the byte-pattern searches, and the final write with its report.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PelorinCore/Models/MediaRepairReport.hpp"

namespace pelorin::mediarepair {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::array<std::uint8_t, 3> jpegStartOfImage{0xFF, 0xD8, 0xFF};
inline constexpr std::array<std::uint8_t, 2> jpegEndOfImage{0xFF, 0xD9};
inline constexpr std::array<std::uint8_t, 8> pngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr std::array<std::uint8_t, 4> zipLocalHeaderSignature{0x50, 0x4B, 0x03, 0x04};

// The name's extension without its dot, lower-cased; empty when it has none.
std::string lowerCasedExtension(const std::filesystem::path& path);

// The whole file; throws std::system_error naming the file when it cannot be read.
Bytes readWholeFile(const std::string& path);

// Throws RecoverySafetyError (invalid path) when `outputPath` names the same file as `inputPath`:
// the atomic write would replace the very file being repaired.
void refuseOverwriting(const std::string& inputPath, const std::string& outputPath);

// The first index at or after `start` where `pattern` occurs; absent for an empty pattern or when
// fewer bytes than the pattern remain.
std::optional<std::size_t> findSequence(std::span<const std::uint8_t> pattern, std::span<const std::uint8_t> bytes,
                                        std::size_t start = 0);
// The highest index where `pattern` occurs.
std::optional<std::size_t> findLastSequence(std::span<const std::uint8_t> pattern, std::span<const std::uint8_t> bytes);

// The bytes of an ASCII signature such as "%PDF-".
std::span<const std::uint8_t> asciiBytes(std::string_view text);

// The report of a repair that found nothing to work on; nothing is written.
MediaRepairReport unsuccessfulReport(const std::string& inputPath, const std::string& outputPath, MediaRepairKind kind,
                                     std::int64_t inputBytes, std::string summaryEN, std::string summaryTR);

// What a repair rule made of its input.
struct RepairedContent {
    Bytes bytes;
    std::string summaryEN;
    std::string summaryTR;
    std::vector<std::string> diagnostics;
};

// The report of a repair whose output is in place, with the written file's digest.
MediaRepairReport successfulReport(const std::string& inputPath, const std::string& outputPath, MediaRepairKind kind,
                                   std::int64_t inputBytes, RepairedContent content, std::int64_t outputBytes);

// Creates the output's folder, writes the bytes atomically (both throw on failure) and reports
// success.
MediaRepairReport writeRepairedFile(const std::string& inputPath, const std::string& outputPath, MediaRepairKind kind,
                                    std::int64_t inputBytes, RepairedContent content);

// Lower-case hexadecimal SHA-256 of a written output; absent when it cannot be read back.
std::optional<std::string> outputDigest(const std::filesystem::path& path);

}  // namespace pelorin::mediarepair
