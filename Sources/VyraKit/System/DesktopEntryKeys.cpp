#include "VyraKit/System/DesktopEntryKeys.hpp"

#include "HostPlatform/UnicodeText.hpp"

namespace vyra {

std::map<std::string, std::string> desktopEntryKeys(std::istream& in) {
    std::map<std::string, std::string> keys;
    bool inMainGroup = false;
    for (std::string line; std::getline(in, line);) {
        line = host::trimmingWhitespaceAndNewlines(line);
        if (line.starts_with('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || equals == std::string::npos) continue;
        keys.emplace(host::trimmingWhitespaceAndNewlines(line.substr(0, equals)),
                     host::trimmingWhitespaceAndNewlines(line.substr(equals + 1)));
    }
    return keys;
}

}  // namespace vyra
