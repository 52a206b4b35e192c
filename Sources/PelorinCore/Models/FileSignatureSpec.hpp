#pragma once
// One file format the rescue library recognises in raw bytes by its leading signature, with the
// size limits of a file carved in that format.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PelorinCore/Models/RescueFileCategory.hpp"

namespace pelorin {

struct FileSignatureSpec {
    std::string id;
    std::string displayName;
    std::string fileExtension;  // without the dot
    RescueFileCategory category = RescueFileCategory::other;
    std::vector<std::uint8_t> headerBytes;
    // From the start of the file: 0, or 4 for formats whose signature is the "ftyp" box and a brand.
    std::int64_t headerOffset = 0;
    std::optional<std::vector<std::uint8_t>> footerBytes;
    std::int64_t maxBytes = 0;
    std::int64_t minBytes = 0;

    bool operator==(const FileSignatureSpec&) const = default;
};

}  // namespace pelorin

template <>
struct std::hash<pelorin::FileSignatureSpec> {
    std::size_t operator()(const pelorin::FileSignatureSpec& value) const;
};
