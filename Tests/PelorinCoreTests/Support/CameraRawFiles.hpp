#pragma once
// Raw photos laid out as cameras write them in TIFF form: the header, IFD0 and the EXIF directory
// with the maker notes first, then a JPEG preview (named by tags 513/514, by a preview directory,
// by the maker notes or by a tag of the maker's own), then the sensor data in a strip of a
// sub-image or of a later directory. Each style keeps its maker's byte order, magic number and
// compression; the sensor data are noise from a seed, as a lossless JPEG stream where the maker
// writes one.

#include <cstddef>
#include <string>
#include <vector>

#include "PelorinCoreTests/Support/CarvedFileFixtures.hpp"

namespace carving {

enum class RawStyle { dng, nef, arw, cr2, orf, rw2 };

inline constexpr RawStyle everyRawStyle[] = {RawStyle::dng, RawStyle::nef, RawStyle::arw,
                                             RawStyle::cr2, RawStyle::orf, RawStyle::rw2};

struct CameraRaw {
    std::string name;  // "nef, 40960 bytes of sensor data"
    Bytes bytes;
    std::size_t previewAt = 0;
    std::size_t sensorAt = 0;
};

// With `previewsAfterSensor`, the sensor data come right after the directories and the previews
// behind them, as some makers lay them out.
CameraRaw cameraRaw(RawStyle style, std::size_t sensorBytes, bool previewsAfterSensor = false);
// A raw photo in ISO media form as Canon's later cameras write it: "ftyp" of brand "crx ", "moov" holding
// Canon's box of metadata (the TIFF directories CMT1 to CMT4 and a THMB thumbnail) and the tracks whose
// chunk offsets name the media data, a preview box, then "mdat" with the full-size JPEG preview and the
// sensor data.
// With `previewExif`, the full-size preview opens with an APP1 segment holding the photo's EXIF
// block, as the cameras write it.
CameraRaw isoMediaRaw(std::size_t sensorBytes, bool previewExif = false);
// An EXIF block as it stands in a JPEG's APP1 segment or a HEIF item, after "Exif\0\0": a TIFF
// header, IFD0 with the camera's name, the EXIF directory and IFD1 naming a JPEG thumbnail.
Bytes exifBlock();
// A JPEG whose APP1 segment holds the EXIF block.
Bytes jpegWithExif();
// A HEIF photo: "ftyp", a "meta" box, and "mdat" holding the EXIF item (its header offset word,
// "Exif\0\0" and the block) before or after `codedBytes` of coded picture data.
Bytes heifWithExif(std::size_t codedBytes, bool exifFirst);
std::string rawStyleName(RawStyle style);

}  // namespace carving
