#pragma once
// The few EXIF tags a preview of a found photo needs, read from the photo's own bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pelorin {

struct ExifTags {
    std::optional<std::string> cameraModel;       // the TIFF model tag
    std::optional<std::string> dateTimeOriginal;  // as stored: "2024:05:01 10:15:30"
    int orientation = 1;                          // 1 is upright

    // Empty when the bytes hold no EXIF block (or one that cannot be read).
    static ExifTags read(std::span<const std::uint8_t> data);
};

}  // namespace pelorin
