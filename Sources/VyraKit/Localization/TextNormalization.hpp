#pragma once
// Small text helpers shared by the language and tool-output code.

#include <string>
#include <string_view>

namespace vyra {

// Removes leading and trailing white space and line breaks, Unicode ones included (U+00A0, U+2028 …).
std::string trimWhitespaceAndNewlines(std::string_view text);

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
std::string lowercasedAscii(std::string_view text);
std::string uppercasedAscii(std::string_view text);

}  // namespace vyra
