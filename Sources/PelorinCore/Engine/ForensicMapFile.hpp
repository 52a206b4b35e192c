#pragma once
// The map file kept beside a forensic image: the image path with ".pelorin.map.json" appended,
// one ForensicImageMap as pretty-printed JSON with sorted keys, replaced atomically.

#include <string>

#include "PelorinCore/Models/ForensicImageMap.hpp"

namespace pelorin::ForensicMapFile {

std::string pathFor(const std::string& imagePath);

// Throws ForensicCloneError.invalidMapFile when the file cannot be read or decoded, or when one of
// its bad ranges passes the total (or its end overflows): a map must not steer writes elsewhere.
ForensicImageMap read(const std::string& mapPath);

// A map that cannot be written is not worth failing a finished copy for: errors are swallowed.
void writeBesideImage(const ForensicImageMap& map);

}  // namespace pelorin::ForensicMapFile
