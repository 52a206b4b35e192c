/*
 * Copies the text between an opening and a closing isolate mark, swapping each directional control
 * for a replacement character.
 */
#include "DrevonApp/ViewModels/IsolatedText.hpp"

namespace drevon::app {

namespace {

constexpr std::string_view firstStrongIsolate = "\u2068";
constexpr std::string_view popDirectionalIsolate = "\u2069";
constexpr std::string_view replacement = "\uFFFD";

// U+202A to U+202E (embeddings, overrides, their pop) and U+2066 to U+2069 (isolates), as UTF-8: E2 80 AA-AE and
// E2 81 A6-A9.
bool isDirectionalControlAt(std::string_view text, std::size_t at) {
    // A sequence cut off at the end of the text is no control, and this test keeps the two reads
    // below in bounds.
    if (at + 3 > text.size() || static_cast<unsigned char>(text[at]) != 0xE2) return false;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    return (second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

}  // namespace

std::string isolatedText(std::string_view outside) {
    std::string isolated(firstStrongIsolate);
    // Marks, controls and replacement are three bytes each in UTF-8, so the result is exactly six
    // bytes longer than the input.
    isolated.reserve(outside.size() + 2 * firstStrongIsolate.size());
    for (std::size_t at = 0; at < outside.size();) {
        if (isDirectionalControlAt(outside, at)) {
            isolated += replacement;
            at += 3;
        } else {
            isolated += outside[at++];
        }
    }
    isolated += popDirectionalIsolate;
    return isolated;
}

}  // namespace drevon::app
