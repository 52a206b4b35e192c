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

CameraRaw cameraRaw(RawStyle style, std::size_t sensorBytes);
// A raw photo in ISO media form as Canon's later cameras write it: "ftyp" of brand "crx ", "moov" holding
// Canon's box of metadata (the TIFF directories CMT1 to CMT4 and a THMB thumbnail) and the tracks whose
// chunk offsets name the media data, a preview box, then "mdat" with the full-size JPEG preview and the
// sensor data.
CameraRaw isoMediaRaw(std::size_t sensorBytes);
std::string rawStyleName(RawStyle style);

}  // namespace carving
