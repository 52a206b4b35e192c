#pragma once
// Looks inside the bytes of a found file (the whole file or only its first bytes) for what tells
// a user what it is: image size, camera and capture date, PDF title and pages, the entries of a
// ZIP-based document, the tables of a SQLite database; and draws a small PNG preview.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PelorinCore/Models/CarvedFileMetadata.hpp"

namespace pelorin::CarvedFileMetadataInspector {

// The extension, in any case, without the dot, picks the readers to try. Never fails: what cannot
// be read stays absent or empty.
CarvedFileMetadata inspect(std::span<const std::uint8_t> data, std::string_view fileExtension);

// A PNG no larger than `maxPixelDimension` a side, of the first page for "pdf", else of the image
// turned upright; absent when nothing can be drawn.
std::optional<std::vector<std::uint8_t>> renderThumbnailPNGData(std::span<const std::uint8_t> from,
                                                                std::string_view fileExtension,
                                                                std::int64_t maxPixelDimension);

// Names of the local file headers in the first 256 KiB, in order, without repeats, at most `limit`.
std::vector<std::string> extractZIPFileNames(std::span<const std::uint8_t> from, std::int64_t limit);

// Names of the tables a schema text in the first 64 KiB creates, in order, without repeats, at
// most `limit`.
std::vector<std::string> extractSQLiteTableNames(std::span<const std::uint8_t> from, std::int64_t limit);

}  // namespace pelorin::CarvedFileMetadataInspector
