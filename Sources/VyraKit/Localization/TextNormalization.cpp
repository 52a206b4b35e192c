/*
 * Changes case by byte arithmetic on the ASCII letters alone, so the result does not depend on the
 * process locale and the bytes of multi-byte UTF-8 characters pass through unchanged.
 */
#include "VyraKit/Localization/TextNormalization.hpp"

namespace vyra {

std::string lowercasedAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string uppercasedAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && lowercasedAscii(a) == lowercasedAscii(b);
}

}  // namespace vyra
