/*
 * Assembles ZIP headers, PDFs and pictures byte by byte in memory, so that tests need no sample
 * files. ZIP and PDF are written by hand, with lengths and offsets computed from the content;
 * pictures go from a gradient through stb's encoder, whose output is gathered by a callback. For a
 * JPEG with tags, libexif builds the TIFF block, which is wrapped as a segment and spliced into
 * the encoded picture.
 */
#include "PelorinCoreTests/Support/PreviewSamples.hpp"

#include <fmt/format.h>
#include <libexif/exif-data.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <memory>

namespace previewsamples {
namespace {

// The low byte goes first, as ZIP wants it: 0x1234 is stored as 34 12.
void appendUInt16LE(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void appendText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

Bytes gradientPixels(int width, int height) {
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red grows from 0 to 255 across the row: a width of 5 gives 0, 63, 127, 191, 255. The
            // max keeps a picture one pixel wide from dividing by zero.
            pixels.push_back(static_cast<std::uint8_t>(x * 255 / std::max(width - 1, 1)));
            pixels.push_back(static_cast<std::uint8_t>(y * 255 / std::max(height - 1, 1)));
            pixels.push_back(128);
        }
    }
    return pixels;
}

// stb may call this several times for one picture, so each piece is appended to the vector passed
// as context.
void collect(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

void setAscii(ExifData* exif, ExifIfd ifd, ExifTag tag, const std::string& value) {
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(exif->ifd[ifd], entry);
    entry->tag = tag;
    entry->format = EXIF_FORMAT_ASCII;
    // ASCII tags count their closing zero: a value of 4 characters has 5 components. The zero
    // itself comes from calloc, as memcpy copies just the text.
    entry->components = value.size() + 1;
    entry->size = static_cast<unsigned int>(value.size() + 1);
    // The entry takes ownership of this buffer and libexif frees it with the entry, so it must
    // come from the C heap.
    entry->data = static_cast<unsigned char*>(calloc(1, entry->size));
    std::memcpy(entry->data, value.data(), value.size());
    // The content holds its own reference since the entry was added, so this drops ours without
    // destroying the entry.
    exif_entry_unref(entry);
}

// An APP1 segment ("Exif\0\0" and a TIFF block) as it follows the start marker of a JPEG.
Bytes exifSegment(const ExifSample& sample) {
    std::unique_ptr<ExifData, decltype(&exif_data_unref)> exif(exif_data_new(), &exif_data_unref);
    exif_data_set_byte_order(exif.get(), EXIF_BYTE_ORDER_MOTOROLA);
    setAscii(exif.get(), EXIF_IFD_0, EXIF_TAG_MODEL, sample.cameraModel);
    setAscii(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, sample.dateTimeOriginal);
    ExifEntry* orientation = exif_entry_new();
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], orientation);
    // The entry must already belong to a content, because initializing takes the byte order from
    // the parent data. It also allocates the buffer that exif_set_short fills.
    exif_entry_initialize(orientation, EXIF_TAG_ORIENTATION);
    exif_set_short(orientation->data, EXIF_BYTE_ORDER_MOTOROLA, static_cast<ExifShort>(sample.orientation));
    exif_entry_unref(orientation);

    unsigned char* block = nullptr;
    unsigned int blockSize = 0;
    exif_data_save_data(exif.get(), &block, &blockSize);
    // The length is big-endian and counts its own two bytes but not the marker: a block of 300
    // bytes gives 302, stored as 01 2E. Two bytes can describe a block of at most 65,533 bytes.
    Bytes segment{0xFF, 0xE1, static_cast<std::uint8_t>((blockSize + 2) >> 8),
                  static_cast<std::uint8_t>((blockSize + 2) & 0xFF)};
    segment.insert(segment.end(), block, block + blockSize);
    // exif_data_save_data hands over a buffer that the caller must free.
    free(block);
    return segment;
}

}  // namespace

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes zipLocalEntry(const std::string& name, const std::string& content, const std::string& extra) {
    Bytes out{'P', 'K', 3, 4};
    // The name length sits at offset 26 and the extra length at 28, so the name starts at 30. With
    // the name "a.txt" and no extra field, the content starts at 35.
    out.resize(26, 0);  // version, flags, method, time, date, CRC and sizes do not matter here
    appendUInt16LE(out, static_cast<std::uint32_t>(name.size()));
    appendUInt16LE(out, static_cast<std::uint32_t>(extra.size()));
    appendText(out, name);
    appendText(out, extra);
    appendText(out, content);
    return out;
}

// The claimed length is written unchecked, so the tail can be shorter than the name it promises,
// as in a header cut off early.
Bytes zipLocalHeaderClaiming(std::uint16_t nameLength, const std::string& tail) {
    Bytes out{'P', 'K', 3, 4};
    out.resize(26, 0);
    appendUInt16LE(out, nameLength);
    appendUInt16LE(out, 0);
    appendText(out, tail);
    return out;
}

Bytes pdfDocument(const std::vector<PDFPage>& pages, const std::optional<std::string>& title) {
    // Objects: 1 catalog, 2 page tree, 3 info, then one object per page.
    std::vector<std::string> objects;
    std::string kids;
    // Pages start at object 4: two pages give "4 0 R 5 0 R ".
    for (std::size_t i = 0; i < pages.size(); ++i) kids += fmt::format("{} 0 R ", 4 + i);
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages.size()));
    // Object 3 exists even without a title, because the trailer refers to it in every case.
    objects.push_back(title ? fmt::format("<< /Title ({}) /Producer (tests) >>", *title) : "<< /Producer (tests) >>");
    for (const auto& page : pages) {
        objects.push_back(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] >>", page.width, page.height));
    }
    std::string text = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so the offset points at its "N 0 obj" line.
        offsets.push_back(text.size());
        text += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
    }
    const std::size_t xref = text.size();
    // The count includes the free entry 0: two pages make five objects and a table of 6.
    text += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
    // Each entry must be exactly 20 bytes, which is why a space stands before the newline.
    for (const auto offset : offsets) text += fmt::format("{:010} 00000 n \n", offset);
    text += fmt::format("trailer\n<< /Size {} /Root 1 0 R /Info 3 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1,
                        xref);
    return bytesOf(text);
}

Bytes jpegImage(int width, int height, const std::optional<ExifSample>& exif) {
    const auto pixels = gradientPixels(width, height);
    Bytes jpeg;
    stbi_write_jpg_to_func(collect, &jpeg, width, height, 3, pixels.data(), 90);
    if (!exif) return jpeg;
    const auto segment = exifSegment(*exif);
    // The start marker takes two bytes, hence the offset of 2.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());  // right after the start marker
    return jpeg;
}

Bytes pngImage(int width, int height) {
    const auto pixels = gradientPixels(width, height);
    Bytes png;
    stbi_write_png_to_func(collect, &png, width, height, 3, pixels.data(), width * 3);
    return png;
}

std::optional<Dimensions> pictureSize(const Bytes& picture) {
    int width = 0;
    int height = 0;
    int channels = 0;
    // stb reads the size from the header without decoding the pixels, so a result does not prove
    // that the picture is whole.
    if (stbi_info_from_memory(picture.data(), static_cast<int>(picture.size()), &width, &height, &channels) == 0) {
        return std::nullopt;
    }
    return Dimensions{width, height};
}

}  // namespace previewsamples
