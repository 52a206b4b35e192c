#pragma once
// Text made safe for a POSIX shell line built for tools that only take one (administrator scripts).

#include <string>
#include <string_view>

namespace vyra {

// One single-quoted shell word: nothing inside is special to the shell; a quote is closed,
// escaped and reopened as '\''.
std::string shellSingleQuoted(std::string_view text);

// An argument as a person would type it: as it is when the shell reads it unchanged (letters, digits and
// / . _ - + = : , @ %), else single-quoted.
std::string shellWord(std::string_view text);

}  // namespace vyra
