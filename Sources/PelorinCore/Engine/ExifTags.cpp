/*
 * Parses a photo's bytes with libexif and copies three tags into plain values, so that the result
 * outlives the parsed data. A tag that is absent or stored in an unexpected format keeps its
 * default and does not affect the others.
 */
#include "PelorinCore/Engine/ExifTags.hpp"

#include <libexif/exif-data.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace pelorin {
namespace {

struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// ASCII tags end at their first NUL; the rest of the field is padding.
std::optional<std::string> asciiValue(ExifData* exif, ExifIfd ifd, ExifTag tag) {
    // The entry still belongs to the parsed data, so it is not released here.
    ExifEntry* entry = exif_content_get_entry(exif->ifd[ifd], tag);
    if (entry == nullptr || entry->format != EXIF_FORMAT_ASCII || entry->data == nullptr) return std::nullopt;
    const auto* begin = reinterpret_cast<const char*>(entry->data);
    const auto* end = begin + entry->size;
    return std::string(begin, std::find(begin, end, '\0'));
}

int orientationValue(ExifData* exif) {
    ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    // The value is stored in the EXIF block's own byte order: the bytes 00 06 mean 6 in a
    // big-endian block.
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2) return 1;
    return exif_get_short(entry->data, exif_data_get_byte_order(exif));
}

}  // namespace

ExifTags ExifTags::read(std::span<const std::uint8_t> data) {
    // libexif takes the length as an unsigned int; a longer span would be cut short by the cast
    // below.
    if (data.empty() || data.size() > UINT_MAX) return {};
    const std::unique_ptr<ExifData, ExifDataRelease> exif(
        exif_data_new_from_data(data.data(), static_cast<unsigned int>(data.size())));
    if (!exif) return {};
    return ExifTags{asciiValue(exif.get(), EXIF_IFD_0, EXIF_TAG_MODEL),
                    asciiValue(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL), orientationValue(exif.get())};
}

}  // namespace pelorin
