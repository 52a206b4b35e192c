/*
 * Counts and cuts UTF-8 text by looking for bytes that are not continuation bytes (10xxxxxx),
 * without validating it; the returned views point into the caller's text.
 */
#include "VyraKit/Localization/Utf8Characters.hpp"

namespace vyra {
namespace {

bool startsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) count += startsCharacter(byte) ? 1 : 0;
    return count;
}

std::string_view firstCharacters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        // Stops at the start of the character after the last wanted one: for "aéb" and count 2 it
        // breaks at byte 3, keeping both bytes of é.
        if (startsCharacter(text[end]) && seen++ == count) break;
    }
    return text.substr(0, end);
}

std::string_view lastCharacters(std::string_view text, std::size_t count) {
    // The loop counts before it compares, so it would never meet 0 and would return the whole
    // text.
    if (count == 0) return text.substr(text.size());
    std::size_t begin = text.size();
    for (std::size_t seen = 0; begin > 0;) {
        --begin;
        if (startsCharacter(text[begin]) && ++seen == count) break;
    }
    return text.substr(begin);
}

}  // namespace vyra
