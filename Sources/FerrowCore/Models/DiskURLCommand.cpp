#include "FerrowCore/Models/DiskURLCommand.hpp"

#include <map>

#include "FerrowCore/Models/LinkComponents.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace ferrow {
namespace {

using QueryTable = std::map<std::string, std::string>;

// Items without a value are skipped; when a name repeats, the first value stays.
QueryTable queryTable(const std::vector<LinkQueryItem>& items) {
    QueryTable table;
    for (const auto& item : items) {
        if (item.value) table.emplace(host::lowercased(item.name), *item.value);
    }
    return table;
}

std::optional<std::string> lookup(const QueryTable& table, const std::string& key) {
    const auto found = table.find(key);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::optional<DiskURLCommand> DiskURLCommand::parse(std::string_view link) {
    const auto components = LinkComponents::split(link);
    if (!components.scheme || host::lowercased(*components.scheme) != "ferrow") return std::nullopt;
    const auto commandWord = host::lowercased(components.host.value_or(""));
    const auto table = queryTable(components.queryItems);

    if (commandWord == "eject-all" || commandWord == "ejectall") return DiskURLCommand{EjectAll{}};
    if (commandWord == "locks" || commandWord == "unlock") {
        return DiskURLCommand{InspectLocks{lookup(table, "path")}};
    }
    if (commandWord == "benchmark" || commandWord == "speed") {
        return DiskURLCommand{OpenBenchmark{lookup(table, "path")}};
    }
    if (commandWord == "flash" || commandWord == "flasher") {
        auto image = lookup(table, "image");
        return DiskURLCommand{OpenFlasher{image ? image : lookup(table, "path")}};
    }
    if (commandWord == "vault" || commandWord == "vaults") return DiskURLCommand{OpenVaults{}};
    if (commandWord == "refresh" || commandWord == "drives" || commandWord.empty()) {
        return DiskURLCommand{Refresh{}};
    }
    return std::nullopt;
}

}  // namespace ferrow
