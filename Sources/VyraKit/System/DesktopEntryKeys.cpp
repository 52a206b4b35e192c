/*
 * Reads a key file line by line to the end of the stream and collects the keys of one group.
 */
#include "VyraKit/System/DesktopEntryKeys.hpp"

#include "HostPlatform/UnicodeText.hpp"

namespace vyra {

std::map<std::string, std::string> keyFileGroup(std::istream& in, std::string_view header) {
    std::map<std::string, std::string> keys;
    bool inGroup = false;
    for (std::string line; std::getline(in, line);) {
        line = host::trimmingWhitespaceAndNewlines(line);
        if (line.starts_with('[')) {
            // Another header closes the group, and a repeat of the wanted one reopens it.
            inGroup = line == header;
            continue;
        }
        // Splits at the first equals sign, so "Exec=env A=1 app" gives Exec the value "env A=1
        // app".
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string::npos) continue;
        keys.emplace(host::trimmingWhitespaceAndNewlines(line.substr(0, equals)),
                     host::trimmingWhitespaceAndNewlines(line.substr(equals + 1)));
    }
    return keys;
}

std::map<std::string, std::string> desktopEntryKeys(std::istream& in) { return keyFileGroup(in, "[Desktop Entry]"); }

}  // namespace vyra
