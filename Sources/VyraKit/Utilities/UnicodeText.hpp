#pragma once
// Text handled as people see it: characters as user-perceived units (a line break "\r\n", or a
// letter with its combining accents, is one character) and case by the Unicode rules.

#include <cstddef>
#include <string>
#include <string_view>

namespace vyra {

// The first `count` user-perceived characters of a UTF-8 text (all of it when shorter).
std::string_view leadingCharacters(std::string_view text, std::size_t count);

// Lower case by the language-neutral Unicode rules ("DREVON" and "Drevon" both give "drevon").
std::string lowercased(std::string_view text);

// True when the bytes are well-formed UTF-8 (no stray, truncated, overlong or surrogate sequences).
bool isValidUtf8(std::string_view bytes);

}  // namespace vyra
