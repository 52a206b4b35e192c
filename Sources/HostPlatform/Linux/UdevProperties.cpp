#include "HostPlatform/Linux/UdevProperties.hpp"

#include "HostPlatform/Linux/SysfsFile.hpp"

namespace host {

std::map<std::string, std::string> readUdevProperties(const LinuxRoot& root, std::string_view deviceNumber) {
    std::map<std::string, std::string> properties;
    if (deviceNumber.empty() || deviceNumber.find('/') != std::string_view::npos) return properties;
    const auto text = readSmallFile(root / "run/udev/data" / ("b" + std::string(deviceNumber)), 64 * 1024);
    if (!text) return properties;
    std::string_view rest(*text);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.starts_with("E:")) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        properties.emplace(std::string(line.substr(2, equals - 2)), std::string(line.substr(equals + 1)));
    }
    return properties;
}

}  // namespace host
