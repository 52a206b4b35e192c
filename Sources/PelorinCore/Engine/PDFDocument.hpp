#pragma once
// A PDF opened from bytes for a preview: its page count, title, page boxes and pages drawn into a
// bitmap. Damaged or encrypted data that the reader cannot make sense of does not open.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "PelorinCore/Engine/RasterImage.hpp"

namespace poppler {
class document;
}

namespace pelorin {

class PDFDocument {
public:
    struct Box {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };

    static std::optional<PDFDocument> open(std::span<const std::uint8_t> data);

    PDFDocument(PDFDocument&&) noexcept;
    PDFDocument& operator=(PDFDocument&&) noexcept;
    ~PDFDocument();

    std::int64_t pageCount() const;
    // Absent when the document information has no title entry.
    std::optional<std::string> title() const;
    // The media box of a page (0 is the first), absent when there is no such page.
    std::optional<Box> mediaBox(int pageIndex) const;
    // The page drawn onto a white bitmap of the given size, its box stretched to fit, unrotated. The
    // reader draws the visible (crop) box, which is the media box unless the page sets another.
    std::optional<RGBAPixels> render(int pageIndex, int width, int height) const;

private:
    explicit PDFDocument(std::unique_ptr<poppler::document> document);
    std::unique_ptr<poppler::document> document_;
};

}  // namespace pelorin
