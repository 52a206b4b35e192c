#include "PelorinCore/Models/RescueURLCommand.hpp"

#include <map>

#include "HostPlatform/UnicodeText.hpp"
#include "HostPlatform/UrlComponents.hpp"
#include "VyraKit/Localization/TextNormalization.hpp"

namespace pelorin {
namespace {

using QueryTable = std::map<std::string, std::string>;

// Items without a value are left out; of a name given twice the first value counts.
QueryTable queryTable(const host::UrlComponents& url) {
    QueryTable table;
    if (!url.queryItems) return table;
    for (const auto& item : *url.queryItems) {
        if (item.value) table.try_emplace(host::lowercased(item.name), *item.value);
    }
    return table;
}

std::optional<std::string> either(const QueryTable& table, const char* first, const char* second) {
    for (const char* key : {first, second}) {
        if (const auto it = table.find(key); it != table.end()) return it->second;
    }
    return std::nullopt;
}

}  // namespace

std::optional<RescueURLCommand> RescueURLCommand::parse(std::string_view url) {
    const auto components = host::UrlComponents::parse(url);
    if (!components || !vyra::equalsIgnoringAsciiCase(components->scheme, "pelorin")) return std::nullopt;
    const std::string command = host::lowercased(components->host.value_or(""));
    const QueryTable table = queryTable(*components);

    if (command.empty() || command == "open") return RescueURLCommand(Open{});
    if (command == "scan" || command == "carve") return RescueURLCommand(Scan{either(table, "path", "target")});
    if (command == "snapshots" || command == "apfs") {
        return RescueURLCommand(Snapshots{either(table, "volume", "mount")});
    }
    if (command == "repair" || command == "fix") return RescueURLCommand(Repair{either(table, "file", "path")});
    if (command == "image" || command == "clone") return RescueURLCommand(Image{either(table, "disk", "id")});
    if (command == "scavenge" || command == "trash") return RescueURLCommand(Scavenge{});
    return RescueURLCommand(Open{});
}

}  // namespace pelorin
