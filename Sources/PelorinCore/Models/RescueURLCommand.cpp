/*
 * Turns a link into a command: the scheme decides whether there is one at all, the host picks the
 * alternative, and the query supplies its parameter.
 */
#include "PelorinCore/Models/RescueURLCommand.hpp"

#include "HostPlatform/UnicodeText.hpp"
#include "HostPlatform/UrlComponents.hpp"
#include "VyraKit/Localization/TextNormalization.hpp"

namespace pelorin {

std::optional<RescueURLCommand> RescueURLCommand::parse(std::string_view url) {
    const auto components = host::UrlComponents::parse(url);
    if (!components || !vyra::equalsIgnoringAsciiCase(components->scheme, "pelorin")) return std::nullopt;
    const std::string command = host::lowercased(components->host.value_or(""));
    const host::UrlQueryValues query(*components);

    if (command.empty() || command == "open") return RescueURLCommand(Open{});
    if (command == "scan" || command == "carve") return RescueURLCommand(Scan{query.firstValue({"path", "target"})});
    if (command == "snapshots" || command == "apfs") {
        return RescueURLCommand(Snapshots{query.firstValue({"volume", "mount"})});
    }
    if (command == "repair" || command == "fix") return RescueURLCommand(Repair{query.firstValue({"file", "path"})});
    if (command == "image" || command == "clone") return RescueURLCommand(Image{query.firstValue({"disk", "id"})});
    if (command == "scavenge" || command == "trash") return RescueURLCommand(Scavenge{});
    // Reached by a host that matched none of the names above.
    return RescueURLCommand(Open{});
}

}  // namespace pelorin
