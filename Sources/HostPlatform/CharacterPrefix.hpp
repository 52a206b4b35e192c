#pragma once
// Cutting texts by what a reader sees as characters (extended grapheme clusters), so a cut never
// splits an accented letter, an emoji or a UTF-8 sequence.

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The first `count` characters of a UTF-8 text; the whole text when it has no more than that.
std::string prefixCharacters(std::string_view text, std::size_t count);

}  // namespace host
