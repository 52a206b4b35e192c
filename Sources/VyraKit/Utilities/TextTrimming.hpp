#pragma once
// Trimming as people expect it of a text typed or pasted anywhere: every Unicode white-space
// character and line break (no-break space, line separator, …) counts, not only ASCII blanks.

#include <string_view>

namespace vyra {

std::string_view trimmingWhitespace(std::string_view text);

}  // namespace vyra
