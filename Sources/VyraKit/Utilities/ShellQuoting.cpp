#include "VyraKit/Utilities/ShellQuoting.hpp"

namespace vyra {

std::string shellSingleQuoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace vyra
