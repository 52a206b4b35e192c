/*
 * Quotes text for a shell line, either unconditionally or only when a character calls for it.
 */
#include "VyraKit/Utilities/ShellQuoting.hpp"

#include <algorithm>

namespace vyra {

std::string shellSingleQuoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // For example, it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string shellWord(std::string_view text) {
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("/._-+=:,@%").find(c) != std::string_view::npos;
    };
    // Empty text has to be quoted as '', or the argument would vanish from the line.
    if (!text.empty() && std::all_of(text.begin(), text.end(), plain)) return std::string(text);
    return shellSingleQuoted(text);
}

}  // namespace vyra
