#pragma once
// Characters as people count them: a line break "\r\n", or a letter with its combining accents,
// is one character, not several code points.

#include <cstddef>
#include <string_view>

namespace vyra {

// The first `count` user-perceived characters of a UTF-8 text (all of it when shorter).
std::string_view leadingCharacters(std::string_view text, std::size_t count);

}  // namespace vyra
