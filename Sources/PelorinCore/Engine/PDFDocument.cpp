/*
 * Wraps a Poppler document loaded from memory and turns its pages into RGBA bytes. Opening is the
 * only way to get an instance, so the other methods rely on a loaded, unlocked document. Page
 * objects are created for each call and freed at its end.
 */
#include "PelorinCore/Engine/PDFDocument.hpp"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <climits>

namespace pelorin {
namespace {

// The reader reports every oddity of damaged files on standard error; previews of carved data
// would flood it.
void silenceReaderDiagnostics() {
    // The initialiser of a local static runs once, even when several threads open documents
    // together.
    static const bool silenced = [] {
        poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
        return true;
    }();
    (void)silenced;
}

// The renderer turns a page by its own rotation; turning it back draws the page as it lies in its box.
poppler::rotation_enum undoingPageRotation(const poppler::page& page) {
    switch (page.orientation()) {
        case poppler::page::landscape: return poppler::rotate_270;
        case poppler::page::upside_down: return poppler::rotate_180;
        case poppler::page::seascape: return poppler::rotate_90;
        default: return poppler::rotate_0;
    }
}

}  // namespace

PDFDocument::PDFDocument(std::unique_ptr<poppler::document> document) : document_(std::move(document)) {}
// These are defined here because the header only declares the Poppler type, which must be complete
// to be destroyed. A moved-from object holds no document, and its methods must not be called.
PDFDocument::PDFDocument(PDFDocument&&) noexcept = default;
PDFDocument& PDFDocument::operator=(PDFDocument&&) noexcept = default;
PDFDocument::~PDFDocument() = default;

std::optional<PDFDocument> PDFDocument::open(std::span<const std::uint8_t> data) {
    // Poppler takes the length as an int, so larger data is refused.
    if (data.empty() || data.size() > INT_MAX) return std::nullopt;
    silenceReaderDiagnostics();
    // The loader takes over the contents of a mutable array, so the caller's bytes are copied
    // first.
    poppler::byte_array bytes(data.begin(), data.end());
    std::unique_ptr<poppler::document> document(poppler::document::load_from_data(&bytes));
    if (!document || document->is_locked()) return std::nullopt;
    return PDFDocument(std::move(document));
}

std::int64_t PDFDocument::pageCount() const { return std::max(document_->pages(), 0); }

std::optional<std::string> PDFDocument::title() const {
    const auto keys = document_->info_keys();
    // Looking for the key first tells a missing title from an empty one.
    if (std::find(keys.begin(), keys.end(), "Title") == keys.end()) return std::nullopt;
    const auto utf8 = document_->get_title().to_utf8();
    return std::string(utf8.begin(), utf8.end());
}

std::optional<PDFDocument::Box> PDFDocument::mediaBox(int pageIndex) const {
    const std::unique_ptr<poppler::page> page(document_->create_page(pageIndex));
    if (!page) return std::nullopt;
    const auto rect = page->page_rect(poppler::media_box);
    return Box{rect.x(), rect.y(), rect.width(), rect.height()};
}

std::optional<RGBAPixels> PDFDocument::render(int pageIndex, int width, int height) const {
    const std::unique_ptr<poppler::page> page(document_->create_page(pageIndex));
    if (!page || width < 1 || height < 1) return std::nullopt;
    const auto box = page->page_rect(poppler::media_box);
    if (box.width() <= 0 || box.height() <= 0) return std::nullopt;

    poppler::page_renderer renderer;
    renderer.set_paper_color(0xFFFFFFFF);
    renderer.set_image_format(poppler::image::format_argb32);
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    // Resolution is pixels per inch and a point is 1/72 inch: a box 612 points wide drawn 306
    // pixels wide needs 36. Each axis has its own value, which is what stretches the page.
    const poppler::image drawn = renderer.render_page(page.get(), 72.0 * width / box.width(),
                                                      72.0 * height / box.height(), 0, 0, width, height,
                                                      undoingPageRotation(*page));
    // The copy below relies on four bytes per pixel and on the exact size asked for.
    if (!drawn.is_valid() || drawn.format() != poppler::image::format_argb32 || drawn.width() != width ||
        drawn.height() != height) {
        return std::nullopt;
    }
    // Each pixel is one native-endian 0xAARRGGBB word.
    RGBAPixels pixels{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        // Rows are found by the image's own stride, which may exceed four times the width.
        const auto* row = reinterpret_cast<const std::uint8_t*>(drawn.const_data()) +
                          static_cast<std::size_t>(y) * static_cast<std::size_t>(drawn.bytes_per_row());
        for (int x = 0; x < width; ++x) {
            std::uint32_t word = 0;
            // Copying into a word avoids alignment and aliasing trouble, and the shifts then work
            // in either byte order: 0x80FF7F10 gives FF 7F 10 80.
            std::copy_n(row + static_cast<std::size_t>(x) * 4, 4, reinterpret_cast<std::uint8_t*>(&word));
            auto* out = &pixels.bytes[(static_cast<std::size_t>(y) * width + x) * 4];
            out[0] = static_cast<std::uint8_t>(word >> 16);
            out[1] = static_cast<std::uint8_t>(word >> 8);
            out[2] = static_cast<std::uint8_t>(word);
            out[3] = static_cast<std::uint8_t>(word >> 24);
        }
    }
    return pixels;
}

}  // namespace pelorin
