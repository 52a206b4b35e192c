#pragma once
// Small text helpers shared by the language and tool-output code.

#include <string>
#include <string_view>

namespace vyra {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
std::string lowercasedAscii(std::string_view text);
std::string uppercasedAscii(std::string_view text);

}  // namespace vyra
