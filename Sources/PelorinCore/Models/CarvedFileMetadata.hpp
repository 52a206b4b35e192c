#pragma once
// What the bytes of a found file reveal about it: enough for a user to tell carved files apart
// when they have no names or dates of their own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelorin {

struct CarvedFileMetadata {
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;
    std::optional<std::string> cameraModel;
    std::optional<std::string> captureDate;  // as the image stores it
    std::optional<std::int64_t> pdfPageCount;
    std::optional<std::string> pdfTitle;
    std::vector<std::string> archiveEntries;  // in order of appearance, without repeats
    std::vector<std::string> sqliteTables;    // in order of appearance, without repeats

    // One line such as "4032×3024 px · Model · 2024:05:01 10:15:30"; absent when nothing is known.
    std::optional<std::string> summaryLine() const;

    bool operator==(const CarvedFileMetadata&) const = default;
};

}  // namespace pelorin
