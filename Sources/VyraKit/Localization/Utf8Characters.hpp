#pragma once
// Character-wise views of UTF-8 text (a character is one code point here).

#include <cstddef>
#include <string_view>

namespace vyra {

std::size_t characterCount(std::string_view text);
// The first / last `count` characters (all of the text when it is shorter).
std::string_view firstCharacters(std::string_view text, std::size_t count);
std::string_view lastCharacters(std::string_view text, std::size_t count);

}  // namespace vyra
