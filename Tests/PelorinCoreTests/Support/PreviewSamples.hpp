#pragma once
// Small files built in memory for preview tests: ZIP local headers, PDFs with a title and pages
// of a chosen size, and JPEG or PNG pictures, optionally with EXIF tags.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace previewsamples {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text);

// One stored local file header with its name, extra field and content.
Bytes zipLocalEntry(const std::string& name, const std::string& content = "data", const std::string& extra = "");
// A local header signature whose name length field says `nameLength`, followed by `tail`.
Bytes zipLocalHeaderClaiming(std::uint16_t nameLength, const std::string& tail);

struct PDFPage {
    double width = 612;
    double height = 792;
};
Bytes pdfDocument(const std::vector<PDFPage>& pages, const std::optional<std::string>& title = std::nullopt);

struct ExifSample {
    std::string cameraModel;
    std::string dateTimeOriginal;
    int orientation = 1;
};
Bytes jpegImage(int width, int height, const std::optional<ExifSample>& exif = std::nullopt);
Bytes pngImage(int width, int height);

struct Dimensions {
    int width = 0;
    int height = 0;
    bool operator==(const Dimensions&) const = default;
};
// The size of an encoded picture, absent when it cannot be read.
std::optional<Dimensions> pictureSize(const Bytes& picture);

}  // namespace previewsamples
