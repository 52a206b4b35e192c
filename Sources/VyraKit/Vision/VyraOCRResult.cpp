/*
 * Joins the recognised lines into one text.
 */
#include "VyraKit/Vision/VyraOCRResult.hpp"

namespace vyra {

std::string VyraOCRResult::fullText() const {
    std::string text;
    for (const auto& line : lines) {
        // Compares addresses, not contents, so a line repeating the first one's text still gets
        // its separator.
        if (&line != &lines.front()) text += '\n';
        text += line.text;
    }
    return text;
}

}  // namespace vyra
