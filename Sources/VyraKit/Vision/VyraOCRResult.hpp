#pragma once
// The lines of text recognised in a picture.

#include <string>
#include <vector>

namespace vyra {

// A rectangle in coordinates relative to the picture: 0 to 1 on both axes, origin at the lower left.
struct VyraRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const VyraRect&) const = default;
};

struct VyraOCRLine {
    std::string text;
    VyraRect boundingBox;
    float confidence = 0;  // 0 to 1

    bool operator==(const VyraOCRLine&) const = default;
};

struct VyraOCRResult {
    std::vector<VyraOCRLine> lines;  // in reading order

    // The lines' texts joined by line feeds (none after the last); empty for no lines.
    std::string fullText() const;

    bool operator==(const VyraOCRResult&) const = default;
};

}  // namespace vyra
